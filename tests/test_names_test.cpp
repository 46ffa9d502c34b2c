// Every case of a parameterised test reads as what it is, in the test list and in a failure's
// report: a name of words, not a number, and a description, not raw bytes.

#include <gtest/gtest.h>

#include <regex>
#include <string>

TEST(TestNames, EveryParameterisedCaseHasAReadableNameAndDescription) {
    const testing::UnitTest& all = *testing::UnitTest::GetInstance();
    int parameterised = 0;
    for (int s = 0; s < all.total_test_suite_count(); ++s) {
        const testing::TestSuite& suite = *all.GetTestSuite(s);
        for (int t = 0; t < suite.total_test_count(); ++t) {
            const testing::TestInfo& test = *suite.GetTestInfo(t);
            if (!test.value_param()) continue;
            ++parameterised;
            const std::string name = std::string(suite.name()) + "." + test.name();
            const std::string case_name = name.substr(name.rfind('/') + 1);
            EXPECT_FALSE(std::regex_match(case_name, std::regex("(Case)?[0-9]+"))) << name;
            EXPECT_EQ(std::string(test.value_param()).find("-byte object"), std::string::npos)
                << name << ": " << test.value_param();
        }
    }
    EXPECT_GT(parameterised, 0);
}
