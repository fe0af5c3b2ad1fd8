#include "jucequorvellib/src/DeclarativeUI/QuorvelContext.h"
#include "jucequorvellib/src/DeclarativeUI/SmartComponent.h"

#include <cfloat>
#include <cmath>

namespace Quorvel::JuceQuorvelLib {

namespace {

using namespace juce::gl;

SmartComponent* SmartAncestorOf(const juce::Component* component)
{
    for (juce::Component* p = component->getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(p))
            return smart;
    return nullptr;
}

void EnableBlending()
{
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_DST_ALPHA, GL_ONE);
}

void PushIdentityProjection()
{
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
}

void PopProjection()
{
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
}

// Reads the framebuffer into the context's read-back image, then draws the part inside the
// graphics' clip flipped vertically.
void ReadBack(DeclarativeUI::QuorvelContext& context, juce::Graphics& g)
{
    if (!context.mOffscreenImage.isValid() || context.mOffscreenPixels == nullptr)
        return;
    juce::Image& image = context.mOffscreenImage;
    image.clear(image.getBounds());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glReadPixels(0, 0, image.getWidth(), image.getHeight(), GL_BGRA, GL_UNSIGNED_BYTE,
                 context.mOffscreenPixels->data);
    const auto clip = g.getClipBounds();
    juce::Graphics::ScopedSaveState state(g);
    g.addTransform(juce::AffineTransform::verticalFlip(static_cast<float>(clip.getHeight())));
    g.drawImageAt(image, 0, 0);
}

bool IsIdentity(const juce::AffineTransform& t)
{
    return t.isIdentity();
}

} // namespace

void SmartComponent::RenderWithinParentContext(juce::Point<int> offset)
{
    if (SmartComponent* ancestor = SmartAncestorOf(this))
        mRenderedByAncestor = ancestor->IsRenderedThroughOpenGL();
    if (mSnapshotMode || mRenderedByAncestor || mRenderContext == nullptr)
        return;
    QuorvelContext& context = *mRenderContext;
    if (UsesOpenGLRendering())
        RenderOpenGLWithinParentContext();

    if (context.mRootComponent == nullptr)
    {
        for (int i = 0; i < getNumChildComponents(); ++i)
            if (auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i)); child != nullptr && child->isVisible())
                child->RenderWithinParentContext(offset + child->getPosition());
        return;
    }
    const int rootHeight = context.mRootComponent->getHeight();
    for (int i = 0; i < getNumChildComponents(); ++i)
    {
        auto* child = dynamic_cast<SmartComponent*>(getChildComponent(i));
        if (child == nullptr || !child->isVisible())
            continue;
        const juce::Rectangle<float> mapped = child->getBounds().toFloat().transformedBy(context.mTransform);
        const juce::Point<int> p = mapped.getPosition().roundToInt() + offset;
        const int w = juce::roundToInt(mapped.getWidth()), h = juce::roundToInt(mapped.getHeight());
        context.PushClipAndViewport({p.x, rootHeight - p.y - h}, {w, h});

        const juce::AffineTransform childTransform = child->getTransform();
        const bool transformed = !IsIdentity(childTransform);
        if (transformed)
            context.mTransform = context.mTransform.followedBy(childTransform);
        const bool rotated = child->mRotation != 0.f;
        if (rotated)
        {
            const auto viewport = context.GetCurrentViewport().toFloat();
            const auto centre = viewport.getCentre();
            glMatrixMode(GL_MODELVIEW);
            glPushMatrix();
            glTranslatef(centre.x, centre.y, 0.f);
            glRotatef(-child->mRotation, 0.f, 0.f, 1.f);
            glTranslatef(-(centre.x - childTransform.getTranslationX()), -(centre.y - childTransform.getTranslationY()),
                         0.f);
        }
        const auto clip = context.GetCurrentClip();
        if (clip.getWidth() > 0 && clip.getHeight() > 0)
        {
            if (child->UsesOpenGLRendering())
            {
                context.RestoreScissorAndViewport();
                glEnable(GL_LINE_SMOOTH);
                glMatrixMode(GL_PROJECTION);
                glLoadIdentity();
                EnableBlending();
            }
            child->RenderWithinParentContext(p);
        }
        if (rotated)
        {
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
        }
        if (transformed)
        {
            const double det = static_cast<double>(childTransform.getDeterminant());
            const juce::AffineTransform inverse = std::abs(det) < DBL_MIN ? childTransform : childTransform.inverted();
            context.mTransform = context.mTransform.followedBy(inverse);
        }
        context.PopClipAndViewport();
        if (child->UsesOpenGLRendering())
            context.RestoreScissorAndViewport();
    }

    if (mOpenGLOverlayColour.getAlpha() != 0)
    {
        context.RestoreScissorAndViewport();
        PushIdentityProjection();
        glOrtho(0, getWidth(), 0, getHeight(), -1, 1);
        EnableBlending();
        glColor4f(mOpenGLOverlayColour.getFloatRed(), mOpenGLOverlayColour.getFloatGreen(),
                  mOpenGLOverlayColour.getFloatBlue(), mOpenGLOverlayColour.getFloatAlpha());
        glBegin(GL_QUADS);
        glVertex2f(0.f, 0.f);
        glVertex2f(static_cast<float>(getWidth()), 0.f);
        glVertex2f(static_cast<float>(getWidth()), static_cast<float>(getHeight()));
        glVertex2f(0.f, static_cast<float>(getHeight()));
        glEnd();
        PopProjection();
    }
}

void SmartComponent::RenderOpenGLInto(juce::Graphics& g, bool background)
{
    QuorvelContext* context = mRenderContext;
    if (context == nullptr || context->mOpenGLContext == nullptr || !context->mUsesOpenGL || !NeedsOpenGLRendering())
        return;
    if (background && (context->mRootComponent != this || !context->mBackgroundRenderer))
        return;
    if (!context->mOpenGLContext->isAttached())
        return;
    // The render thread may hold the OpenGL context: the drawing runs there and this thread waits.
    context->mOpenGLContext->executeOnGLThread(
        [this, context, &g, background](juce::OpenGLContext&) {
            context->UpdateOffscreenImage();
            context->PushClipAndViewport({0, 0}, {getWidth(), getHeight()});
            context->RestoreScissorAndViewport();
            glClear(GL_DEPTH_BUFFER_BIT);
            glClearColor(0.f, 0.f, 0.f, 0.f);
            glClear(GL_COLOR_BUFFER_BIT);
            PushIdentityProjection();
            EnableBlending();
            if (background)
                context->mBackgroundRenderer();
            else if (isVisible())
            {
                const int rootHeight = context->mRootComponent != nullptr ? context->mRootComponent->getHeight() : 0;
                RenderWithinParentContext({0, std::max(rootHeight - getHeight(), 0)});
            }
            PopProjection();
            ReadBack(*context, g);
            context->PopClipAndViewport();
        },
        true);
}

juce::Image SmartComponent::RenderToImage()
{
    const auto& displays = juce::Desktop::getInstance().getDisplays();
    if (displays.displays.isEmpty())
        return {};
    const auto* display = displays.getDisplayForPoint(localPointToGlobal(juce::Point<int>()));
    if (display == nullptr)
        return {};
    const juce::Image snap = createComponentSnapshot(getLocalBounds(), true, static_cast<float>(display->scale));
    juce::Image image(juce::Image::ARGB, snap.getWidth(), snap.getHeight(), true);
    juce::Graphics g(image);
    RenderOpenGLInto(g, true);
    g.drawImageAt(snap, 0, 0);
    RenderOpenGLInto(g, false);
    return image;
}

} // namespace Quorvel::JuceQuorvelLib
