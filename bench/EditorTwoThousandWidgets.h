#pragma once

// The editor benchmarks' GUI description: 100 panels of 19 labelled cells each, 2,000 widgets
// with styles, text and nested loops, none drawn through OpenGL.
namespace Quorvel::bench {

inline constexpr const char* kTwoThousandWidgets = R"(<rootnode syntax_version="2">
<resolutions><resolution name="100%" w="1200" h="760"/></resolutions>
<predefined-styles>
  <predefined-style title="Cell" w="10" h="10" bg-color="#FF303438" border-color="#FF505860"/>
</predefined-styles>
<components>
  <for src="row" from="0" to="9">
    <for src="col" from="0" to="9">
      <smartcomponent title="panel${row}_${col}" x="col*120" y="row*76" w="118" h="74" bg-color="#FF202226">
        <for src="cell" from="0" to="18">
          <label title="cell${row}_${col}_${cell}" x="cell*6" y="20" predefined-style="Cell" text="${cell}"/>
        </for>
      </smartcomponent>
    </for>
  </for>
</components>
</rootnode>)";

} // namespace Quorvel::bench
