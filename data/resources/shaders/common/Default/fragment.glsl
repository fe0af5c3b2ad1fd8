#version 120
// The vertex colour, as the fixed-function pipeline draws it.
void main()
{
    gl_FragColor = gl_Color;
}
