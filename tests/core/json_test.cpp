/*
 * Feeds JSON text to the parser and compares the outcome as plain strings. Read flattens the
 * resulting tree through Dump, and Error turns a raised exception into its message, so a table row
 * needs only an input and an expected text. In the trees, scalar members of an object become
 * attributes, nested objects and arrays become child nodes, and scalars inside an array become
 * value nodes. The last test drives the tokenizer directly to check token kinds and offsets.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/attributes.h"
#include "core/json.h"
#include "core/xmlnode.h"
#include "utf8out.h"

namespace {

// Tag (or "#"), "[]" for an array, attributes, content, children.
std::string Dump(const THtNode* n) {
  std::string s = n->Tag().empty() ? "#" : U(n->Tag());
  // The cast is unchecked, so Dump may only be given trees built from THtXMLNode, as
  // CreatefromJSON does here.
  if (static_cast<const THtXMLNode*>(n)->FIsArray) s += "[]";
  if (const THtAttributes* a = n->Attributes())
    for (Integer i = 0; i < a->Count; ++i) s += " " + U(a->GetName(i)) + "=" + U(a->GetValue(i));
  // Empty content leaves no mark, so a node with an empty string dumps the same as one without
  // content.
  if (!n->Content().empty()) s += " '" + U(n->Content()) + "'";
  if (n->Count() > 0) {
    s += "(";
    bool first = true;
    for (const THtNode* c : n->Children()) {
      if (!first) s += " ";
      first = false;
      s += Dump(c);
    }
    s += ")";
  }
  return s;
}

// The temporary owner keeps the tree alive until the end of the full expression, by which time
// Dump has copied what it needs into the string.
std::string Read(const String& json) { return Dump(THtXMLNode::CreatefromJSON(json).get()); }

// The message of the error reading json raises.
std::string Error(const String& json) {
  try {
    THtXMLNode::CreatefromJSON(json);
  } catch (const Exception& e) {
    // The prefix separates exceptions of other classes: the malformed number rows expect it, so
    // they pin the exception type as well as the text.
    return (e.Is<EHtJSONParserException>() ? "" : "other: ") + U(e.Message());
  }
  return "no error";
}

TEST(JSON, Trees) {
  // These rows also fix the lenient rules: single quotes and bare names are accepted, a repeated
  // name keeps its last value, and a slash in a name makes nested nodes, so "a/b" holding {"c": 1}
  // becomes a(b c=1).
  const struct {
    const char16_t* json;
    const char* tree;
  } cases[] = {
      {u"{\"a\": 1, \"b\": \"x\", \"c\": [1, 2]}", "object a=1 b=x(c[](value '1' value '2'))"},
      {u"[{}, [], true]", "array[](object array[] value 'true')"},
      {u"42", "# '42'"},
      {u"-1.5e3", "# '-1.5e3'"},  // numbers keep their source text
      {u"\"s\"", "# 's'"},
      {u"null", "# 'null'"},
      {u"{a: null, b: false, c: 'say \"hi\"'}", "object a=null b=false c=say \"hi\""},
      {u"{\"a/b\": {\"c\": 1}}", "object(a(b c=1))"},
      {u"{\"x\": {}, \"y\": []}", "object(x y[])"},
      {u"{\"a\": 1, \"a\": 2}", "object a=2"},
      {u"{\"e\": \"\"}", "object e="},  // an empty first value is kept
      {u"x a: 1}", "object a=1"},        // an identifier opens an object
      {u"\"\\b\\f\\n\\r\\t\\/\\\\\\\"\\u00e9\\x41\"", "# '\b\f\n\r\t/\\\"\xC3\xA9" "A'"},
      {u"\"\\ud83d\\ude00\"", "# '\xF0\x9F\x98\x80'"},
      {u"  {\"a\":[ ]}  \r\n", "object(a[])"},
  };
  for (const auto& c : cases) EXPECT_EQ(Read(c.json), c.tree) << U(c.json);
}

TEST(JSON, Errors) {
  const struct {
    const char16_t* json;
    const char* message;
  } cases[] = {
      {u"", "JSON is empty"},
      {u" \r\n\t", "JSON is empty"},
      {u"1 2", "JSON is not terminated properly"},
      {u"{} x", "JSON is not terminated properly"},
      {u"[1,]", "Incorrect JSON, token expected."},
      {u"[1,", "Incorrect JSON, token expected."},
      {u"[1", "Incorrect JSON, token expected."},
      {u"[1 2]", "Incorrect JSON, token expected."},
      {u"[x]", "Incorrect JSON, token expected."},
      {u"[True]", "Incorrect JSON, token expected."},
      {u"x", "Incorrect JSON, token expected."},
      {u"{\"a\":1,}", "Name/Value expected after comma"},
      {u"{\"a\":1,", "Name/Value expected after comma"},
      {u"{\"a\":1", "Incorrect JSON, token expected."},
      {u"{\"a\":1 \"b\":2}", "Incorrect JSON, token expected."},
      {u"{1:2}", "Incorrect JSON, token expected."},
      {u"{\"a\" 1}", "Name expected"},
      {u"{\"a\"", "Name expected"},
      {u"{\"a\":}", "Value expected"},
      {u"{\"a\":", "Value expected"},
      {u"{\"a\":NULL}", "Value expected"},
      {u"\"a\tb\"", "Unescaped control symbol"},
      {u"\"abc", "Unterminated string"},
      {u"\"", "Unterminated string"},
      {u"'\\x4", "Unterminated string"},
      {u"\n\n\"\\u12g4\"", "Incorrect unicode escape at line 2"},
      {u"\"\\u12", "Incorrect unicode escape at line 0"},
      {u"\"\\'\"", "Incorrect unicode escape at line 0"},
      {u"\"\\", "Incorrect unicode escape at line 0"},
      {u"-", "other: Incorrect number"},
      {u"[01]", "other: Incorrect number"},
      {u"1.", "other: Incorrect number"},
      {u".5", "other: Incorrect number"},
  };
  for (const auto& c : cases) EXPECT_EQ(Error(c.json), c.message) << U(c.json);
}

TEST(JSON, NestingLimit) {
  // Builds n opening and n closing brackets, so the text is balanced and depth alone can make it
  // fail: 1025 levels pass, 1026 do not.
  auto arrays = [](int n) { return String(size_t(n), u'[') + String(size_t(n), u']'); };
  EXPECT_EQ(Error(arrays(1025)), "no error");
  EXPECT_EQ(Error(arrays(1026)), "JSON contains too many nested nodes");
  String objects;
  for (int i = 0; i < 1026; ++i) objects += u"{\"a\":";
  objects += u"1" + String(1026, u'}');
  EXPECT_EQ(Error(objects), "JSON contains too many nested nodes");
}

TEST(JSON, TokenizerPositions) {
  // Offsets count UTF-16 units from 0 and the end is one past the token: "ab" with its quotes
  // covers 3 to 7, though its text leaves the quotes out. The two leading spaces yield no token,
  // while the inner ones come back as jtSpace. The comma before the closing brace passes, since
  // grammar is left to the parser.
  THtJSONTokenizer t(u"  {\"ab\" : -12.5e1,}");
  const struct {
    THtJSONTokenType kind;
    int start, end;
    const char* text;
  } want[] = {{jtObjectStart, 2, 3, ""}, {jtString, 3, 7, "ab"}, {jtSpace, 7, 8, ""}, {jtColon, 8, 9, ""},
              {jtSpace, 9, 10, ""},      {jtNumber, 10, 17, "-12.5e1"}, {jtComma, 17, 18, ""}, {jtObjectEnd, 18, 19, ""}};
  for (const auto& w : want) {
    ASSERT_TRUE(t.NextToken());
    EXPECT_EQ(t.CurToken.TokenKind, w.kind);
    EXPECT_EQ(t.CurToken.TokenStart, w.start);
    EXPECT_EQ(t.CurToken.TokenEnd, w.end);
    // An empty text in the table means that the token's text is not compared.
    if (*w.text) {
      EXPECT_EQ(U(t.CurToken.TokenText), w.text);
    }
  }
  THtJSONTokenizer num(u"-12.5e1");
  ASSERT_TRUE(num.NextToken());
  EXPECT_DOUBLE_EQ(num.CurToken.TokenNumber, -125.0);
  EXPECT_FALSE(t.NextToken());
  EXPECT_TRUE(t.AtEnd);
  THtJSONTokenizer u(u"+ True");
  ASSERT_TRUE(u.NextToken());
  EXPECT_EQ(u.CurToken.TokenKind, jtUnknown);
  EXPECT_EQ(U(u.CurToken.TokenText), "+");
  // NextNSToken passes over the space that NextToken would return as jtSpace. Literals are
  // case-sensitive, so True comes out as unknown.
  u.NextNSToken();
  EXPECT_EQ(u.CurToken.TokenKind, jtUnknown);
  EXPECT_EQ(U(u.CurToken.TokenText), "True");
}

}  // namespace
