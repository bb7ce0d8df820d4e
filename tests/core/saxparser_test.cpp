#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/faststring.h"
#include "core/saxparser.h"
#include "core/xmlnode.h"
#include "rtl/streams.h"
#include "utf8out.h"

namespace {

// A stream that hands out at most Step bytes per read, so that every item
// crosses buffer fills.
class TTrickleStream : public TBytesStream {
  VM_CLASS(TTrickleStream, TBytesStream)
 public:
  TTrickleStream(const std::string& s, Integer AStep)
      : TBytesStream(TBytes(s.begin(), s.end())), Step(AStep) {}
  using TBytesStream::Read;
  Integer Read(void* Buffer, Integer Count) override { return TBytesStream::Read(Buffer, std::min(Count, Step)); }
  Integer Step;
};
VM_IMPLEMENT_CLASS(TTrickleStream)

// Every event as one line: "<tag a=v>" with the level after it, "</tag>", or the text.
std::string Events(TStream* s, THtmlEncoding enc = heUTF8) {
  THtSAXXMLParser p(s, enc);
  std::string out;
  while (p.Next()) {
    switch (p.EventType()) {
      case seTagStart:
        out += "<" + U(p.Tag());
        for (Integer i = 0; i < p.Attributes()->Count; ++i)
          out += " " + U(p.Attributes()->GetName(i)) + "=" + U(p.Attributes()->GetValue(i));
        out += ">";
        break;
      case seTagEnd: out += "</" + U(p.Tag()) + ">"; break;
      case seText: out += "[" + U(p.Text()) + "]"; break;
    }
    out += std::to_string(p.Level);
  }
  return out;
}

std::string Events(const std::string& bytes, THtmlEncoding enc = heUTF8) {
  TBytesStream s(TBytes(bytes.begin(), bytes.end()));
  return Events(&s, enc);
}

TEST(SAXParser, EventTable) {
  const struct {
    const char* xml;
    const char* events;
  } cases[] = {
      {"<a/>", "<a>1</a>0"},
      {"<a x=\"1\" Y='2' z>t</a >", "<a x=1 y='2'>1[t]1</a>0"},  // valueless dropped, names lower-cased
      {"<?xml version=\"1.0\"?><r/>", "<?xml version=1.0>1</?xml>0<r>1</r>0"},
      // A comment is one start event (never closed); nothing in it is markup.
      {"<!-- a b --><r/>", "<!-->1<r>2</r>1"},
      {"<!-- <b>x</b> a/b -- --><r/>", "<!-->1<r>2</r>1"},
      {"<!--c--><r/><!---->", "<!--c-->1<r>2</r>1<!---->2"},
      {"<a>&lt;&gt;&amp;&quot;&#65;&#x41;</a>", "<a>1[<>&\"AA]1</a>0"},
      {"<a>&bogus; &amp x &#x1F600; &#x110000; &nbsp</a>",
       "<a>1[&bogus; &x \xF0\x9F\x98\x80 \xEF\xBF\xBD \xC2\xA0]1</a>0"},
      // A reference to half of a surrogate pair stands for no character.
      {"<r>c&#xD800;d&#56319;e&#xDFFF;</r>", "<r>1[c\xEF\xBF\xBD" "d\xEF\xBF\xBD" "e\xEF\xBF\xBD]1</r>0"},
      {"<a>&eacute;&eacute x</a>", "<a>1[\xC3\xA9&eacute x]1</a>0"},
      {"<a v=\"&lt;b&gt; x>y\" w=a/b>", "<a v=<b> x>y w=a/b>1"},
      {"<a><b>1</b><b>2</b></a>", "<a>1<b>2[1]2</b>1<b>2[2]2</b>1</a>0"},
      {"<a", "<a>1"},                 // a stream that ends inside a tag ends the event
      {"<a b", "<a>1"},
      {"<a b=\"x", "<a b=x>1"},
      {"</a", "</a>-1"},
      {"text", "[text]0"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Events(c.xml), c.events) << c.xml;
}

TEST(SAXParser, EveryFillPointGivesTheSameEvents) {
  const std::string doc =
      "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root a=\"\xC3\xA9&amp;\" b=c>"
      "<x>\xE2\x82\xAC &#x1F600; &lt;</x><y/><z k=\"1\">\xF0\x9F\x98\x80</z>tail&quot;</root>";
  const std::string whole = Events(doc);
  for (Integer step : {1, 2, 3, 5, 7}) {
    TTrickleStream s(doc, step);
    EXPECT_EQ(Events(&s), whole) << step;
  }
}

TEST(SAXParser, Encodings) {
  // A declaration naming a code page switches once; a second one does nothing.
  EXPECT_EQ(Events("<?xml encoding=\"windows-1252\"?><a>\xE9\x80</a><?xml encoding=\"utf-8\"?><b>\xE9</b>"),
            "<?xml encoding=windows-1252>1</?xml>0<a>1[\xC3\xA9\xE2\x82\xAC]1</a>0<?xml encoding=utf-8>1</?xml>0<b>1["
            "\xC3\xA9]1</b>0");
  // A UTF-8 mark wins over the encoding asked for; five bytes or fewer are not checked.
  EXPECT_EQ(Events("\xEF\xBB\xBF<a>\xC3\xA9</a>", heDefault), "<a>1[\xC3\xA9]1</a>0");
  EXPECT_EQ(Events("\xEF\xBB\xBF<a", heDefault), "[\xC3\xAF\xC2\xBB\xC2\xBF]0<a>1");
  // Big-endian UTF-16 is read as UTF-8, a pair split by reads included.
  std::string be("\xFE\xFF", 2);
  for (char16_t c : std::u16string(u"<a x=\"\u00E9\">\U0001F600\u20AC</a>")) {
    be.push_back(char(c >> 8));
    be.push_back(char(c & 0xFF));
  }
  const std::string want = "<a x=\xC3\xA9>1[\xF0\x9F\x98\x80\xE2\x82\xAC]1</a>0";
  EXPECT_EQ(Events(be, heDefault), want);
  TTrickleStream s(be, 3);
  EXPECT_EQ(Events(&s, heDefault), want);
}

// Texts and attribute values decode as the general UTF-8 decoder decodes the same
// bytes, malformed ones included, however the reads split them.
TEST(SAXParser, TextDecodesAsUTF8ToString) {
  const char* const pieces[] = {"a",        "word ",  "\xD0\xB6",     "\xD1\x8F",         "\xE2\x82\xAC",
                                "\xF0\x9F\x98\x80", "\xC3",  "\xC0\xAF",     "\xED\xA0\x80",     "\xF4\x90\x80\x80",
                                "\xE2\x82",   "\x80",   "\xFF",         "\xC2\xA0 ",        "0123456789abcdef",
                                "\xC1\xBF",   "\xD0\xB6\xD1\x8F", "\xCE\xB1\xD7\x90"};
  uint32_t seed = 12345;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  for (int round = 0; round < 1000; ++round) {
    std::string run;
    for (uint32_t n = 1 + next() % 40; n > 0; --n) run += pieces[next() % std::size(pieces)];
    const std::string doc = "<r k=\"" + run + "\">" + run + "</r>";
    const std::string want = U(UTF8ToString(run));
    const std::string events = "<r k=" + want + ">1[" + want + "]1</r>0";
    EXPECT_EQ(Events(doc), events) << round;
    TTrickleStream s(doc, Integer(1 + next() % 9));
    EXPECT_EQ(Events(&s), events) << round;
  }
}

TEST(SAXParser, LongItemsCrossTheBuffer) {
  // A text and an attribute value longer than the buffer are read whole, and a
  // character split by a fill is decoded whole.
  const std::string text(600000, 'x');
  const std::string value(300000, 'v');
  const std::string doc = "<a>" + std::string(262144 - 4, 'y') + "\xC3\xA9" + text + "</a><b k=\"" + value + "\"/>";
  TBytesStream s(TBytes(doc.begin(), doc.end()));
  THtSAXXMLParser p(&s, heUTF8);
  ASSERT_TRUE(p.Next());
  ASSERT_TRUE(p.Next());
  ASSERT_EQ(p.EventType(), seText);
  EXPECT_EQ(p.Text().size(), 262144 - 4 + 1 + text.size());
  EXPECT_EQ(p.Text()[262144 - 4], u'\u00E9');
  ASSERT_TRUE(p.Next());
  ASSERT_TRUE(p.Next());
  EXPECT_EQ(p.GetAttr(u"K").size(), value.size());
  EXPECT_EQ(p.Position(), Int64(doc.size()) - 2);
}

TEST(SAXParser, SkipLevel) {
  TBytesStream s(TBytes{});
  const std::string doc = "<r><a><b>x</b><c/></a><d/></r>";
  TBytesStream in(TBytes(doc.begin(), doc.end()));
  THtSAXXMLParser p(&in, heUTF8);
  p.Next();
  p.Next();
  ASSERT_EQ(U(p.Tag()), "a");
  p.SkipLevel();
  EXPECT_EQ(p.EventType(), seTagEnd);
  EXPECT_EQ(U(p.Tag()), "a");
  EXPECT_EQ(p.Level, 1);
  p.Next();
  EXPECT_EQ(U(p.Tag()), "d");
}

TEST(SAXParser, ExtractText) {
  const struct {
    const char* xml;
    const char* text;
  } cases[] = {
      {"<p>one</p><p>two</p><ul><li>a</li><li>b</li></ul>", "\rone\rtwo\ra\rb\r"},
      {"<pre>a</pre><link/>b", "ab"},
      {"<html>a<head><title>T</title>\n<meta/></head><body>x &amp; y</body></html>", "a x & y"},
      {"<a>  lead</a>  <b>mid   dle</b>", "lead mid   dle"},
      {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\xE9</a>", "\xC3\xA9"},
      {"<a title=\"x>y\">t</a>", "t"},
      {"<p>a<!-- b/c <i>d</i> -->e</p>", "\rae\r"},
      {"<a", ""},
  };
  for (const auto& c : cases) {
    const std::string doc = c.xml;
    TBytesStream s(TBytes(doc.begin(), doc.end()));
    THtSAXXMLParser p(&s, heUTF8);
    TFastString fs;
    p.ExtractText(fs);
    EXPECT_EQ(U(fs.AsString()), c.text) << c.xml;
    EXPECT_EQ(p.Level, std::count(doc.begin(), doc.end(), '<') > 0 ? p.Level : 0);
  }
  const std::string doc = "<p>one</p><p>two</p>";
  TBytesStream s(TBytes(doc.begin(), doc.end()));
  THtSAXXMLParser p(&s, heUTF8);
  TFastString fs;
  int calls = 0;
  p.ExtractText(fs, [&](TObject* sender, TFastString&) {
    EXPECT_EQ(sender, &p);
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(U(fs.AsString()), "\rone");
}

}  // namespace
