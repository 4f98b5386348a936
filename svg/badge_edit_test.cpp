#include "svg/badge_edit.h"

#include <gtest/gtest.h>

namespace {

const std::string kGroup = "<g id=\"badgewright-badge\"><circle r=\"1\"/></g>";

TEST(SvgBadgeEdit, TheGroupGoesBeforeTheRootsEndTagAndComesOutAgainByteForByte) {
  const struct {
    std::string document, badged;
  } cases[] = {
      {"<svg>\n<rect/>\n</svg>\n", "<svg>\n<rect/>\n" + kGroup + "</svg>\n"},
      {"<svg:svg xmlns:svg=\"s\"><svg:g/></svg:svg><!-- </g> -->",
       "<svg:svg xmlns:svg=\"s\"><svg:g/>" + kGroup + "</svg:svg><!-- </g> -->"},
      {"<svg><svg><g/></svg></svg>", "<svg><svg><g/></svg>" + kGroup + "</svg>"},
      // Quotes, brackets and markup inside a doctype's internal subset, and a processing
      // instruction after the root that holds "<?".
      {"<!DOCTYPE svg [<!-- the user's icon ] -->]>\n<svg><g><rect/></g></svg><?pi <? ?>",
       "<!DOCTYPE svg [<!-- the user's icon ] -->]>\n<svg><g><rect/></g>" + kGroup +
           "</svg><?pi <? ?>"},
      {"<!DOCTYPE svg [<!ENTITY a \"</svg>'\"><?pi ]> ?><!ATTLIST g b CDATA '\"'>]><svg>&a;</svg>",
       "<!DOCTYPE svg [<!ENTITY a \"</svg>'\"><?pi ]> ?><!ATTLIST g b CDATA '\"'>]><svg>&a;" +
           kGroup + "</svg>"},
      {"<svg><![CDATA[ ' <g> ]]><!-- ' --></svg>",
       "<svg><![CDATA[ ' <g> ]]><!-- ' -->" + kGroup + "</svg>"},
  };
  for (const auto& c : cases) {
    const Result<std::string> badged = svg::withBadge(c.document, kGroup);
    ASSERT_TRUE(badged.ok()) << c.document;
    EXPECT_EQ(badged.value(), c.badged);
    EXPECT_EQ(svg::withoutBadge(badged.value()), c.document);
    // Again: the earlier group is replaced, not joined by a second.
    EXPECT_EQ(svg::withBadge(badged.value(), kGroup).value(), c.badged);
  }
}

TEST(SvgBadgeEdit, FindsOurGroupHoweverAnEditorRewroteIt) {
  const struct {
    std::string document;
    std::string without;  // the document with our group cut out; the same when there is none
  } cases[] = {
      // Attributes reordered, single quotes, a prefix, groups and comments inside.
      {"<svg><g transform='x' id='badgewright-badge'>\n  <g><g/></g><!-- </g> --></g></svg>",
       "<svg></svg>"},
      {"<svg><s:g id=\"badgewright-badge\"><s:g></s:g></s:g><g/></svg>", "<svg><g/></svg>"},
      {"<svg><g id=\"badgewright-badge\"/><rect/></svg>", "<svg><rect/></svg>"},
      {"<svg><g title=\"a > b\" id=\"badgewright-badge\"></g></svg>", "<svg></svg>"},
      // Not ours: the id on another element or attribute, in a comment, CDATA or text, another id.
      {"<svg><rect id=\"badgewright-badge\"/></svg>", ""},
      {"<svg><g data-id=\"badgewright-badge\"><rect/></g></svg>", ""},
      {"<svg><g id=\"layer\"><!-- <g id=\"badgewright-badge\"> --><rect/></g></svg>", ""},
      {"<svg><style><![CDATA[ <g id=\"badgewright-badge\"> ]]></style><g></g></svg>", ""},
      {"<svg><text>id=\"badgewright-badge\"</text></svg>", ""},
      {"<svg><g id=\"badgewright-badge-2\"></g></svg>", ""},
      // Inside a doctype's subset, quotes and markup are not the document's.
      {"<!DOCTYPE svg [<!-- it's -->]><svg><g id=\"badgewright-badge\"/><g><rect/></g></svg>",
       "<!DOCTYPE svg [<!-- it's -->]><svg><g><rect/></g></svg>"},
      {"<!DOCTYPE svg [<!ENTITY e '<g id=\"badgewright-badge\">'>]><svg><g>&e;</g></svg>", ""},
      // Ours after a start tag of it in a comment.
      {"<svg><!-- <g id=\"badgewright-badge\"> --><g id=\"badgewright-badge\"/></svg>",
       "<svg><!-- <g id=\"badgewright-badge\"> --></svg>"},
      // Never closed: left as it is; a closed one after it is found.
      {"<svg><g id=\"badgewright-badge\"><g></g></svg>", ""},
      {"<svg><g id=\"badgewright-badge\"><g id=\"badgewright-badge\"></g></svg>",
       "<svg><g id=\"badgewright-badge\"></svg>"},
  };
  for (const auto& c : cases) {
    const std::string expected = c.without.empty() ? c.document : c.without;
    EXPECT_EQ(svg::withoutBadge(c.document), expected) << c.document;
  }
}

TEST(SvgBadgeEdit, ADocumentWithoutARootEndTagIsRefused) {
  for (const std::string document : {"<svg/>", "<svg xmlns=\"s\">", "<svg></g>", ""})
    EXPECT_FALSE(svg::withBadge(document, kGroup).ok()) << document;
}

}  // namespace
