#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "PropertyList.h"
#include "testsupport/TestImages.h"

namespace {

PlistValue dict(std::initializer_list<std::pair<const std::string, std::string>> texts)
{
    PlistValue d = PlistValue::Dictionary();
    for (const auto& [k, v] : texts)
        d.dictionary[k] = PlistValue::Text(v);
    return d;
}

// Texts from a medium may hold anything: markup characters, line breaks, control characters.
const std::string kAwkward[] = {
    "plain", "", "a<b>&c\"d'e", "two\nlines\r\n", "tab\there", "ctl\x01\x1f", "]]>", "</array></dict>",
    "\xc3\xa9t\xc3\xa9 \xe6\x96\x87\xe4\xbb\xb6", "  spaced  ",
};

TEST(PropertyList, WriterPiecesReadBackAsOneDictionary)
{
    PlistXmlWriter w;
    PlistValue want = PlistValue::Dictionary();
    PlistValue head = dict({{"Kind", "ntfs"}, {"<key&>", "v"}});
    PlistValue types = PlistValue::Array();
    types.array.push_back(PlistValue::Text("IMAGE"));
    head.dictionary["Types"] = types;
    w.add("Head", head);
    want.dictionary["Head"] = head;
    w.beginArray("Items & <more>");
    PlistValue items = PlistValue::Array();
    for (const std::string& t : kAwkward) {
        PlistValue item = dict({{"Name", t}, {t.empty() ? "empty" : t, "key"}});
        w.addItem(item);
        items.array.push_back(item);
    }
    w.endArray();
    want.dictionary["Items & <more>"] = items;
    w.beginArray("None");
    w.endArray();
    want.dictionary["None"] = PlistValue::Array();
    const std::string xml = w.finish();
    ASSERT_FALSE(xml.empty());
    PlistValue back;
    ASSERT_EQ(parsePlistValue(xml.data(), xml.size(), back), PlistRead::Ok);
    EXPECT_EQ(back, want);
}

TEST(PropertyList, FilesAboveTheLimitAreNotRead)
{
    testsupport::TempDir dir;
    PlistXmlWriter w;
    w.add("Text", PlistValue::Text(std::string(4000, 'x')));
    const std::string xml = w.finish();
    ASSERT_TRUE(writeFileAtomically(dir.file("p.plist"), xml));
    PlistValue v;
    EXPECT_EQ(readPlistValue(dir.file("p.plist"), v, xml.size()), PlistRead::Ok);
    EXPECT_EQ(v.find("Text")->text.size(), 4000u);
    EXPECT_EQ(readPlistValue(dir.file("p.plist"), v, xml.size() - 1), PlistRead::Unreadable);
    EXPECT_EQ(readPlistValue(dir.file("none.plist"), v), PlistRead::Missing);
}

TEST(PropertyList, BytesThatAreNoDictionaryAreUnreadable)
{
    const std::string cases[] = {"", "garbage", "<plist><array></array></plist>",
                                 "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>a</key>"};
    for (const std::string& c : cases) {
        PlistValue v;
        EXPECT_EQ(parsePlistValue(c.data(), c.size(), v), PlistRead::Unreadable) << c;
    }
}

} // namespace
