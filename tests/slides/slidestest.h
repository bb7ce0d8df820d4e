// Presentations made in memory from part texts for the slide tests.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "rtl/streams.h"
#include "slides/pptxdocument.h"
#include "tests/zip/textpackage.h"

// Only the prefixes a, r and p are declared. The theme and the chart and diagram texts use
// prefixes without declaring them, so a parser that insists on declarations would reject these
// decks.
inline constexpr const char* kSlideTestNS =
    " xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\""
    " xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\""
    " xmlns:p=\"http://schemas.openxmlformats.org/presentationml/2006/main\"";

// Tests compare against these colours, such as ED7D31 for accent2. phClr stands for the colour
// given by whatever refers to the fill or line style. The second fill fades to white and the
// second background fill to black, so the two lists can be told apart.
inline const char* const kSlideTestTheme =
    "<a:theme><a:themeElements><a:clrScheme name=\"t\">"
    "<a:dk1><a:srgbClr val=\"000000\"/></a:dk1><a:lt1><a:srgbClr val=\"FFFFFF\"/></a:lt1>"
    "<a:dk2><a:srgbClr val=\"44546A\"/></a:dk2><a:lt2><a:srgbClr val=\"E7E6E6\"/></a:lt2>"
    "<a:accent1><a:srgbClr val=\"4472C4\"/></a:accent1><a:accent2><a:srgbClr val=\"ED7D31\"/></a:accent2>"
    "</a:clrScheme>"
    "<a:fontScheme><a:majorFont><a:latin typeface=\"Cambria\"/></a:majorFont>"
    "<a:minorFont><a:latin typeface=\"Calibri\"/></a:minorFont></a:fontScheme>"
    "<a:fmtScheme><a:fillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs>"
    "<a:gs pos=\"100000\"><a:srgbClr val=\"FFFFFF\"/></a:gs></a:gsLst><a:lin ang=\"5400000\"/></a:gradFill>"
    "</a:fillStyleLst><a:lnStyleLst><a:ln w=\"9525\"><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill></a:ln>"
    "</a:lnStyleLst><a:bgFillStyleLst><a:solidFill><a:schemeClr val=\"phClr\"/></a:solidFill>"
    "<a:gradFill><a:gsLst><a:gs pos=\"0\"><a:schemeClr val=\"phClr\"/></a:gs>"
    "<a:gs pos=\"100000\"><a:srgbClr val=\"000000\"/></a:gs></a:gsLst></a:gradFill>"
    "</a:bgFillStyleLst></a:fmtScheme></a:themeElements></a:theme>";

using TSlideTestParts = std::map<std::string, std::string>;

// A shape tree element of a part.
inline std::string SlideTestPart(const std::string& Root, const std::string& Tree, const std::string& Extra = "",
                                 const std::string& Attrs = "") {
  // Extra lands before the shape tree, where a slide background belongs. Attrs goes on the root
  // element right after the namespaces, so it needs a leading space.
  return "<p:" + Root + kSlideTestNS + Attrs + "><p:cSld>" + Extra + "<p:spTree>" + Tree + "</p:spTree></p:cSld>" +
         "</p:" + Root + ">";
}

// A placeholder shape with text.
inline std::string SlideTestPlaceholder(const std::string& PhAttrs, const std::string& Text,
                                        const std::string& SpPr = "") {
  // With SpPr empty the shape states no position of its own. Text is not escaped.
  return "<p:sp><p:nvSpPr><p:cNvPr id=\"2\" name=\"x\"/><p:cNvSpPr/><p:nvPr><p:ph " + PhAttrs +
         "/></p:nvPr></p:nvSpPr><p:spPr>" + SpPr + "</p:spPr><p:txBody><a:bodyPr/><a:p><a:r><a:t>" + Text +
         "</a:t></a:r></a:p></p:txBody></p:sp>";
}

inline std::string SlideTestRels(const std::string& Body) { return "<Relationships>" + Body + "</Relationships>"; }

inline std::string SlideTestRel(const std::string& Id, const std::string& Type, const std::string& Target) {
  // The base of the Type is made up and only its last segment is meaningful, so a reader comparing
  // full type URIs would not recognise these relationships.
  return "<Relationship Id=\"" + Id + "\" Type=\"http://x/" + Type + "\" Target=\"" + Target + "\"/>";
}

// A deck of the given slide trees on one layout and one master; Extra parts are
// added or replace the defaults.
inline TSlideTestParts SlideTestDeck(const std::vector<std::string>& SlideTrees, const TSlideTestParts& Extra = {},
                                     const std::string& Size = "<p:sldSz cx=\"9144000\" cy=\"6858000\"/>") {
  TSlideTestParts parts;
  std::string ids, rels = SlideTestRel("rIdM", "slideMaster", "slideMasters/slideMaster1.xml");
  // Tree 0 becomes slide1.xml with id 256, the lowest slide id the format allows, and relationship
  // rIdS1; the id list keeps the order of the trees.
  for (size_t i = 0; i < SlideTrees.size(); ++i) {
    const std::string n = std::to_string(i + 1);
    ids += "<p:sldId id=\"" + std::to_string(256 + i) + "\" r:id=\"rIdS" + n + "\"/>";
    rels += SlideTestRel("rIdS" + n, "slide", "slides/slide" + n + ".xml");
    parts["ppt/slides/slide" + n + ".xml"] = SlideTestPart("sld", SlideTrees[i]);
    parts["ppt/slides/_rels/slide" + n + ".xml.rels"] =
        SlideTestRels(SlideTestRel("rId1", "slideLayout", "../slideLayouts/slideLayout1.xml"));
  }
  // The default size of 9144000 by 6858000 EMU is 960 by 720 px. The std::string wrapper is needed
  // because two character pointers cannot be added.
  parts["ppt/presentation.xml"] = std::string("<p:presentation") + kSlideTestNS +
                                  "><p:sldMasterIdLst><p:sldMasterId id=\"2147483648\" r:id=\"rIdM\"/>"
                                  "</p:sldMasterIdLst><p:sldIdLst>" + ids + "</p:sldIdLst>" + Size +
                                  "</p:presentation>";
  // Written after the loop, once rels holds the master and every slide.
  parts["ppt/_rels/presentation.xml.rels"] = SlideTestRels(rels);
  // No relationship in the deck leads to the theme, and the master has no relationships part by
  // default.
  parts["ppt/theme/theme1.xml"] = kSlideTestTheme;
  parts["ppt/slideMasters/slideMaster1.xml"] =
      SlideTestPart("sldMaster", SlideTestPlaceholder("type=\"title\"", "Master title") +
                                     SlideTestPlaceholder("type=\"body\" idx=\"1\"", "Master body"));
  // The layout has a title but no body, so a slide's body placeholder finds a counterpart only on
  // the master.
  parts["ppt/slideLayouts/slideLayout1.xml"] =
      SlideTestPart("sldLayout", SlideTestPlaceholder("type=\"title\"", "Layout title"));
  parts["ppt/slideLayouts/_rels/slideLayout1.xml.rels"] =
      SlideTestRels(SlideTestRel("rId1", "slideMaster", "../slideMasters/slideMaster1.xml"));
  // Comes last so that an entry with the same path wins. It replaces the whole text and merges
  // nothing, so a new relationships part must list the layout again if the slide needs it.
  for (const auto& [k, v] : Extra) parts[k] = v;
  return parts;
}

inline TBytes SlideTestPackage(const TSlideTestParts& Parts) {
  return TextPackage(Parts);
}

inline std::unique_ptr<TPPTXDocument> SlideTestDocument(const TSlideTestParts& Parts, Integer MaxParts = 2147483647) {
  auto d = std::make_unique<TPPTXDocument>();
  // Set before loading so that the limit is already in place when the package is read; the default
  // is the largest 32-bit integer.
  d->MaxParts = MaxParts;
  d->LoadFromBytes(SlideTestPackage(Parts));
  return d;
}

inline size_t CountOf(const String& Text, const String& Part) {
  size_t n = 0;
  // Moves on by one character after a match, so overlapping matches count too: "aa" occurs twice
  // in "aaa".
  for (size_t at = Text.find(Part); at != String::npos; at = Text.find(Part, at + 1)) ++n;
  return n;
}
