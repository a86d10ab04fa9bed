// A tiny module for the loader tests: one entry point with a known answer.

extern "C" __attribute__((visibility("default"))) int platform_test_module_answer() {
    return 42;
}
