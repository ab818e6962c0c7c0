// JUnit XML, as CI systems show test results: one test case per checked item, with its failure or
// error message.
#pragma once

#include <string>
#include <vector>

namespace host {

struct JunitCase {
    std::string name;
    enum class Outcome { passed, failed, error } outcome = Outcome::passed;
    std::string message;  // why it failed or could not be judged
};

// <testsuites><testsuite name=..><testcase ../>...</testsuite></testsuites>
std::string junitXml(const std::string& suiteName, const std::vector<JunitCase>& cases);

}  // namespace host
