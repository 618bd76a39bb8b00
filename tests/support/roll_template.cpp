#include "tests/support/roll_template.h"

namespace kvztest {

std::string RollTemplateXml(const RollTemplate& t) {
  const std::string width = std::to_string(t.width);
  const std::string height = std::to_string(t.height);
  const std::string dpi = std::to_string(t.dpi);
  return R"(<?xml version="1.0" encoding="utf-8"?>
<mirovaddocument version="1.2" date="2026-12-15 09:00:00" docid="11111111-2222-4333-8444-555555555557">
<labelform version="1.1">
<paper name="t" code="0" brand="0" cate="0" syslabel="0" type="0" maxid="40">
<paper size="256" atuoset="0" width=")" +
         width + R"(" height=")" + height +
         R"(" orientation="1" color="255,255,255" leftoffect="0" topoffect="0" />
<printer name=")" +
         t.printer + R"(" dev="" dpix=")" + dpi + R"(" dpiy=")" + dpi + R"(" lang=")" +
         std::to_string(t.language) +
         R"(" set="0" total="1" repeat="1" copy="1" startrecord="1" gcopy="1" amount="0" script="" />
</paper>
<labellayer>
<labelformat name="t" uint="0">
<page left="0" top="0" right="0" bottom="0" viewrotate="0" />
<label width=")" +
         width + R"(" height=")" + height + R"(" rows="1" cols="1" rowgap="0" colgap="0" rotation=")" +
         std::to_string(t.rotation) + R"(" />
<form corner="0" hole="0" holesize="0" order="LTH" />
</labelformat>
<labelobjects>)" +
         t.objects + R"(</labelobjects>
<objvarlink link=")" +
         t.links + R"(" />
</labellayer>
<variables>)" +
         t.variables + R"(</variables>
</labelform>
<database version="1.0"><Connection type="1" table="" colout="" config="" file="" parameter="0|9|1"><fields /></Connection></database>
<pictures />
</mirovaddocument>
)";
}

}  // namespace kvztest
