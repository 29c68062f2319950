/*
 * Checks two form decoders. ParseForm splits on & and =, decodes percent escapes and plus signs,
 * keeps keys in input order and leaves a bad escape literal. ParseFormByKeys takes the expected
 * keys in order and cuts a value only at the next expected key, so unencoded separators stay
 * inside values.
 */
#include "devserver/form.h"

#include <gtest/gtest.h>

namespace {

using devserver::FormFields;

TEST(DevserverForm, ParsesLikeAFormParser) {
    const FormFields f =
        devserver::ParseForm("a=1&b=x%26y%3Dz&c=two+words&empty=&flag&d=%E4%B8%AD%zz");
    // The valueless flag counts as a field, which gives six.
    ASSERT_EQ(f.All().size(), 6u);
    EXPECT_EQ(f.Get("a"), "1");
    EXPECT_EQ(f.Get("b"), "x&y=z");
    EXPECT_EQ(f.Get("c"), "two words");
    EXPECT_TRUE(f.Has("empty"));
    EXPECT_EQ(f.Get("empty"), "");
    EXPECT_TRUE(f.Has("flag"));
    // The valid escapes decode to UTF-8, while %zz is not hex and stays as it is.
    EXPECT_EQ(f.Get("d"), "中%zz");
    EXPECT_FALSE(f.Has("missing"));
    EXPECT_EQ(f.Keys(), (std::vector<std::string>{"a", "b", "c", "empty", "flag", "d"}));
}

TEST(DevserverForm, KnownKeyOrderKeepsRawSeparatorsInValues) {
    const std::vector<std::string> keys = {"username", "error_code", "error_msg", "memo", "mask"};
    // An unencoded message with '&', '=' and a key-like word, then an encoded one.
    const FormFields raw = devserver::ParseFormByKeys(
        "username=AB&error_code=134&error_msg=http://h/p?a=1&b=2 memo=x&memo=&mask=abc", keys);
    EXPECT_EQ(raw.Get("username"), "AB");
    EXPECT_EQ(raw.Get("error_code"), "134");
    // The value runs on through the raw & and = up to "&memo=", where the next expected key
    // begins.
    EXPECT_EQ(raw.Get("error_msg"), "http://h/p?a=1&b=2 memo=x");
    EXPECT_EQ(raw.Get("memo"), "");
    EXPECT_EQ(raw.Get("mask"), "abc");

    const FormFields encoded = devserver::ParseFormByKeys(
        "username=AB&error_code=7&error_msg=a%26memo%3D1&memo=m&mask=", keys);
    EXPECT_EQ(encoded.Get("error_msg"), "a&memo=1");
    EXPECT_EQ(encoded.Get("memo"), "m");
    EXPECT_TRUE(encoded.Has("mask"));

    // A key that is absent from the text is absent from the result.
    EXPECT_FALSE(devserver::ParseFormByKeys("error_code=1", keys).Has("username"));
}

}  // namespace
