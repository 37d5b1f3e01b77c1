// A module with one function, for the tests of loading modules.
extern "C" int pelicardia_test_module_answer() {
    return 42;
}
