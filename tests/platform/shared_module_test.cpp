/*
 * Opens a small module made for the tests, calls a function in it, and then checks how failures
 * are reported. A module that cannot be opened still gives a usable object: is_open is false,
 * error holds a text, and function returns null. Callers therefore check is_open or the pointer
 * before they call.
 */
#include "platform/shared_module.h"

#include "support/temporary_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace pelicardia::platform {
namespace {

using Answer = int();

TEST(SharedModule, OpensAModuleAndFindsItsFunction) {
    SharedModule module(PELICARDIA_TEST_MODULE);
    ASSERT_TRUE(module.is_open()) << module.error();
    Answer* answer = module.function<Answer>("pelicardia_test_module_answer");
    ASSERT_NE(answer, nullptr) << module.error();
    EXPECT_EQ(answer(), 42);
}

TEST(SharedModule, FindsTheModuleBesideTheExecutable) {
    // A bare file name works here because it is looked up in the executable's folder. The
    // constructor refuses the same name, as the last test shows.
    SharedModule module = SharedModule::beside_executable("pelicardia-test-module.so");
    ASSERT_TRUE(module.is_open()) << module.error();
    EXPECT_NE(module.function<Answer>("pelicardia_test_module_answer"), nullptr);
}

TEST(SharedModule, AMissingFunctionIsNullWithItsName) {
    SharedModule module(PELICARDIA_TEST_MODULE);
    EXPECT_EQ(module.function<Answer>("pelicardia_no_such_function"), nullptr);
    // A failed lookup fills in the error text even though the module itself opened.
    EXPECT_NE(module.error().find("pelicardia_no_such_function"), std::string::npos)
        << module.error();
}

struct UnopenableCase {
    const char* name;
    std::string path;
    // Only a part is compared, since the rest of the wording may come from the system's loader.
    const char* error_names; // a part of the error text
};

// Neither a missing file, nor a file that is no module, nor a name that the loader would look for
// on the library path opens.
TEST(SharedModule, WhatCannotBeOpenedSaysWhy) {
    const testing::TemporaryFolder folder;
    const std::string not_a_module = (folder / "text.so").string();
    // The unnamed stream is closed at the end of the statement, so the text is on disk before the
    // module is opened.
    std::ofstream(not_a_module) << "no module\n";
    const UnopenableCase cases[] = {
        {"missing file", (folder / "missing.so").string(), "missing.so"},
        {"not a module", not_a_module, "text.so"},
        {"a bare name", "pelicardia-test-module.so", "not an absolute path"},
        {"a relative path", "./pelicardia-test-module.so", "not an absolute path"},
    };
    for (const UnopenableCase& row : cases) {
        SharedModule module(row.path);
        EXPECT_FALSE(module.is_open()) << row.name;
        EXPECT_NE(module.error().find(row.error_names), std::string::npos)
            << row.name << ": " << module.error();
        // Asking an unopened module for a function is allowed and gives null.
        EXPECT_EQ(module.function<Answer>("pelicardia_test_module_answer"), nullptr) << row.name;
    }
}

} // namespace
} // namespace pelicardia::platform
