#include <sstream>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/optional/optional_io.hpp>
#include <boost/property_tree/json_parser/error.hpp>
#include <gmock/gmock.h>

#include "General/Common/JsonWriter.h"
#include "foundation/text/TreeFields.h"
#include "foundation/text/TreeText.h"
#include "foundation/text/TreeTime.h"
#include "foundation/text/TreeVectors.h"

namespace quiltmere {
namespace {

Tree leaf(const std::string& text) {
  Tree tree;
  addTreeValue(tree, "v", text);
  return tree;
}

template <class T>
std::string textOf(const T& value) {
  Tree tree;
  addTreeValue(tree, "v", value);
  return tree.get_child("v").data();
}

std::string jsonOf(const Tree& tree, bool pretty = false, bool escapeSlash = true) {
  std::ostringstream stream;
  write_json(stream, tree, pretty, escapeSlash);
  return stream.str();
}

TEST(TreeValues, HaveFixedTexts) {
  enum class Kind : std::int32_t { Seventh = 7 };
  EXPECT_EQ(textOf(0.1), "0.10000000000000001");
  EXPECT_EQ(textOf(100.0), "100");
  EXPECT_EQ(textOf(1e21), "1e+21");
  EXPECT_EQ(textOf(0.1F), "0.100000001");
  EXPECT_EQ(textOf(std::uint8_t{65}), "65");
  EXPECT_EQ(textOf(true), "true");
  EXPECT_EQ(textOf(Kind::Seventh), "7");
  EXPECT_EQ(textOf(Time({2020, 12, 5}, {1, 55, 25})), "2020-12-05T01:55:25");
  EXPECT_EQ(textOf(Time()), "");
}

TEST(TreeValues, FailedReadsLeaveTheValueExceptThatDoublesBecomeNaN) {
  int integer = 5;
  double real = 5;
  bool flag = false;
  std::wstring text;
  boost::optional<int> optional = 5;

  EXPECT_FALSE(readTreeValue(leaf("4.2"), "v", integer));
  EXPECT_FALSE(readTreeValue(leaf("1"), "v.", real));
  EXPECT_FALSE(readPtreeValue(leaf("x"), "v", optional));
  EXPECT_EQ(integer + real + *optional, 15);
  EXPECT_FALSE(readTreeValue(leaf("abc"), "v", real));
  EXPECT_TRUE(std::isnan(real));
  EXPECT_TRUE(readPtreeValue(leaf("1"), "", optional));
  EXPECT_EQ(optional, boost::none);

  EXPECT_FALSE(readTreeValue(leaf("TRUE"), "v", flag) || readTreeValue(leaf("2"), "v", flag));
  EXPECT_TRUE(readTreeValue(leaf(" 1 "), "v", flag) && flag);
  EXPECT_TRUE(readTreeValue(leaf("\t Café \r\n"), "v", text));
  EXPECT_EQ(text, L"Café");
}

TEST(TreeValues, TimesAreReadOnlyWhenTheyExist) {
  EXPECT_TRUE(parseIsoTime("2020-12-25 10:55:25") == Time({2020, 12, 25}, {10, 55, 25}));
  for (const char* text : {"", "12", "2020-02-30T00:00:00", "2020-12-25T99999999999999:00:00"}) {
    EXPECT_FALSE(parseIsoTime(text)) << text;
  }
}

struct Station {
  std::wstring name;
  boost::optional<Eigen::Vector3d> position;
  std::vector<int> photos;
};

template <class Fields, class Self>
void listFields(Fields& fields, Self& station) {
  fields.Required("Id.Name", station.name);
  fields("Id.Position", station.position);
  fields.List("Photos", "Photo", station.photos);
}

TEST(TreeFields, OneListServesBothDirections) {
  const Station written{L"北", Eigen::Vector3d(1, 2, 3), {4, 5}};
  Tree tree;
  FieldWriter writer(tree);
  listFields(writer, written);
  EXPECT_EQ(tree.count("Id"), 1U);
  EXPECT_EQ(tree.get_child("Id.Position.z").data(), "3");

  Station read;
  FieldReader reader(tree);
  listFields(reader, read);
  EXPECT_TRUE(reader.Complete());
  EXPECT_EQ(read.name, written.name);
  EXPECT_EQ(read.position, written.position);
  EXPECT_EQ(read.photos, written.photos);

  tree.erase("Id");
  listFields(reader, read);
  EXPECT_FALSE(reader.Complete());
}

TEST(TreeText, RefusesNestingThatWouldOverflowTheStack) {
  const auto repeated = [](const std::string& text) {
    std::string all;
    for (int i = 0; i < 200'000; ++i) all += text;
    return all;
  };
  for (const char* opening : {"<a>", "<a>/>", "<a b='/>'>", "<a><!--</a>-->", "<a><![CDATA[</a>]]>",
                              "<a=\"x>", "<a><!DOCTYPE a[></a>]>"}) {
    EXPECT_FALSE(parseXml(repeated(opening))) << opening;
  }
  EXPECT_FALSE(parseJson(repeated("[\"]\",")));
  EXPECT_TRUE(parseXml("<r>" + repeated("<a b='>'/><c></c><!--<d>-->") + "</r>"));
  EXPECT_TRUE(parseJson("[" + repeated("\"\\\"[\",") + "0]"));
}

TEST(JsonWriter, TypesAndEscapesLeaves) {
  const std::pair<std::string, std::string> cases[] = {
      {" 007 ", "7"},        {"1e3", "1000.0000000000000000"},
      {"null", "null"},      {"True", R"("True")"},
      {"\"12\"", R"("12")"}, {"", R"("")"},
      {"nan", R"("nan")"},   {"a/\\\"\t\n", R"("a\/\\\"\u0009\n")"},
      {"é测😀", "\"é测😀\""},  {"x\xFF", R"("x\u00FF")"}};
  for (const auto& [text, json] : cases) EXPECT_EQ(jsonOf(leaf(text)), "{\"v\":" + json + "}\n");
  EXPECT_EQ(jsonOf(leaf("a/b"), false, false), "{\"v\":\"a/b\"}\n");
}

TEST(JsonWriter, LaysOutArraysAndObjects) {
  Tree tree;
  addTreeValue(tree, "none.", "");
  addTreeValue(tree, "two.", 1);
  addTreeValue(tree, "two.", 2);
  addTreeValue(tree, "r", 3);
  EXPECT_EQ(jsonOf(tree), "{\"none\":[],\"two\":[1,2],\"r\":3}\n");
  EXPECT_EQ(jsonOf(tree, true),
            "{\n    \"none\":\n    [\n    ],\n    \"two\":\n    [\n        1,\n        2\n    ],\n"
            "    \"r\": 3\n}\n");
  addTreeValue(tree, "r.child", 4);
  EXPECT_THROW(jsonOf(tree), boost::property_tree::json_parser::json_parser_error);
}

}  // namespace
}  // namespace quiltmere
