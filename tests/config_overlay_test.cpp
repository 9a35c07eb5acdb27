// QzbConfigOverlay: the union of a base and an overlay file, edits that touch only the
// overlay, and failures that say why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "library_fixture.h"
#include "qzbase/config.h"
#include "test_support.h"

namespace {

class ConfigOverlayTest : public ScratchFilesTest {
 protected:
  // Base "#about a\na=1\nb=2\n" under overlay "b=3\nc=4\n".
  void readBoth(QzbConfigOverlay& overlay) {
    ASSERT_TRUE(overlay.readBase(file("base.cfg", "#about a\na=1\nb=2\n")));
    ASSERT_TRUE(overlay.readOverlay(file("user.cfg", "b=3\nc=4\n")));
  }

  // The union as "key:base/overlay;", "-" for a side without the key.
  static std::string listing(QzbConfigOverlay& overlay) {
    std::string text;
    for (int i = 0; i < overlay.getEntryCount(); ++i) {
      QzbString key;
      QzbString base;
      QzbString user;
      EXPECT_TRUE(overlay.getEntry(i, &key, &base, &user));
      const auto side = [](const QzbString& value) {
        return value.isNull() ? std::string("-") : std::string(value.asCstr());
      };
      text += std::string(key.asCstr()) + ":" + side(base) + "/" + side(user) + ";";
    }
    return text;
  }
};

TEST_F(ConfigOverlayTest, UnionOfBothFiles) {
  QzbConfigOverlay overlay;
  readBoth(overlay);
  EXPECT_EQ(listing(overlay), "a:1/-;b:2/3;c:-/4;");
  EXPECT_STREQ(overlay.getEntryComment(borrowed("A")).asCstr(), "about a");
  EXPECT_TRUE(overlay.getEntryComment(borrowed("z")).isNull());

  QzbString key = borrowed("stale");
  QzbString base = borrowed("stale");
  QzbString user = borrowed("stale");
  EXPECT_FALSE(overlay.getEntry(3, &key, &base, &user));
  EXPECT_TRUE(key.isNull() && base.isNull() && user.isNull());
  EXPECT_FALSE(overlay.getEntry(-1, &key, &base, &user));
}

TEST_F(ConfigOverlayTest, EditsTouchOnlyTheOverlay) {
  const auto set = [](const char* key, const char* value) {
    return [=](QzbConfigOverlay& o) {
      EXPECT_TRUE(o.setOverlayEntry(borrowed(key), borrowed(value)));
    };
  };
  const auto comment = [](const char* key, const char* text) {
    return [=](QzbConfigOverlay& o) { o.setEntryComment(borrowed(key), borrowed(text)); };
  };
  const struct {
    const char* name;
    std::vector<std::function<void(QzbConfigOverlay&)>> edit;
    const char* listing;
    const char* written;
  } cases[] = {
      {"base key set: its comment comes along",
       {set("a", "9")},
       "a:1/9;b:2/3;c:-/4;",
       "b=3\nc=4\n\n#about a\na=9\n"},
      {"overlay-only key emptied leaves the union",
       {set("c", "")},
       "a:1/-;b:2/3;",
       "b=3\n#-DELETED c=4\n"},
      {"key of both emptied: the base shows through",
       {set("b", "")},
       "a:1/-;b:2/-;c:-/4;",
       "#-DELETED b=3\nc=4\n"},
      {"white space alone empties too", {set("c", "  ")}, "a:1/-;b:2/3;", "b=3\n#-DELETED c=4\n"},
      {"unknown key emptied: nothing", {set("z", "")}, "a:1/-;b:2/3;c:-/4;", "b=3\nc=4\n"},
      {"comment on a base-only key copies its value",
       {comment("a", "x")},
       "a:1/1;b:2/3;c:-/4;",
       "b=3\nc=4\n\n#x\na=1\n"},
      {"added comment, then emptied: the next line stays",
       {comment("b", "note"), set("b", "")},
       "a:1/-;b:2/-;c:-/4;",
       "#note\n#-DELETED b=3\nc=4\n"},
  };
  for (const auto& c : cases) {
    QzbConfigOverlay overlay;
    readBoth(overlay);
    for (const auto& edit : c.edit) edit(overlay);
    EXPECT_EQ(listing(overlay), c.listing) << c.name;
    ASSERT_TRUE(overlay.writeOverlay(path("out.cfg"))) << c.name;
    EXPECT_EQ(readAll("out.cfg"), c.written) << c.name;
    EXPECT_EQ(readAll("base.cfg"), "#about a\na=1\nb=2\n") << c.name;
  }
}

TEST_F(ConfigOverlayTest, OverlayReadAfterSettingItsKey) {
  QzbConfigOverlay overlay;
  ASSERT_TRUE(overlay.readBase(file("base.cfg", "a=1\n")));
  overlay.setOverlayEntry(borrowed("c"), borrowed("5"));
  ASSERT_TRUE(overlay.readOverlay(file("user.cfg", "x=1\nc=4\n")));
  EXPECT_EQ(listing(overlay), "a:1/-;c:-/4;x:-/1;");
  ASSERT_TRUE(overlay.writeOverlay(path("out.cfg")));
  EXPECT_EQ(readAll("out.cfg"), "x=1\nc=4\n");
}

// A value or key that would start a new line could plant entries the product trusts, such
// as the logging configuration or the credential store.
TEST_F(ConfigOverlayTest, InjectedLinesAreRefused) {
  const struct {
    const char* key;
    const char* value;
  } cases[] = {
      {"BASE/NAME", "x\nBASE/LOGCONFIG_PATH=/tmp/evil.properties"},
      {"BASE/NAME", "x\rBASE/AUTH_SERVER_LOC=evil"},
      {"BASE/AUTH_SERVER_LOC=evil\nBASE/NAME", "x"},
      {"#BASE/NAME", "x"},
  };
  for (const auto& c : cases) {
    QzbConfigOverlay overlay;
    readBoth(overlay);
    EXPECT_FALSE(overlay.setOverlayEntry(borrowed(c.key), borrowed(c.value))) << c.key;
    EXPECT_GT(overlay.getErrorMessage().length(), 0u) << c.key;
    EXPECT_FALSE(
        overlay.setEntryComment(borrowed("a"), borrowed("x\nBASE/LOGCONFIG_PATH=/tmp/evil")));
    EXPECT_EQ(listing(overlay), "a:1/-;b:2/3;c:-/4;") << c.key;
    ASSERT_TRUE(overlay.writeOverlay(path("out.cfg")));
    EXPECT_EQ(readAll("out.cfg"), "b=3\nc=4\n") << c.key;
  }
}

TEST_F(ConfigOverlayTest, FailuresSayWhy) {
  QzbConfigOverlay overlay;
  EXPECT_FALSE(overlay.readBase(path("missing-base.cfg")));
  EXPECT_NE(std::string(overlay.getErrorMessage().asCstr()).find("missing-base.cfg"),
            std::string::npos);
  readBoth(overlay);
  EXPECT_FALSE(overlay.readOverlay(path("missing-user.cfg")));
  EXPECT_NE(std::string(overlay.getErrorMessage().asCstr()).find("missing-user.cfg"),
            std::string::npos);
  EXPECT_EQ(listing(overlay), "a:1/-;b:2/3;c:-/4;");  // a failed read changes nothing
  EXPECT_FALSE(overlay.writeOverlay(path("no/such/dir/user.cfg")));
  EXPECT_GT(overlay.getErrorMessage().length(), 0u);
}

TEST_F(ConfigOverlayTest, CopiesAreIndependent) {
  QzbConfigOverlay overlay;
  readBoth(overlay);
  QzbConfigOverlay copy(overlay);
  QzbConfigOverlay assigned;
  assigned = overlay;
  overlay.setOverlayEntry(borrowed("a"), borrowed("9"));
  EXPECT_EQ(listing(copy), "a:1/-;b:2/3;c:-/4;");
  EXPECT_EQ(listing(assigned), "a:1/-;b:2/3;c:-/4;");
}

}  // namespace
