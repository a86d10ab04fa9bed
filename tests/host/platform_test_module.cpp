// A tiny module for the loader tests: one entry point with a known answer.

#ifdef _WIN32
#define PLATFORM_TEST_MODULE_EXPORT __declspec(dllexport)
#else
#define PLATFORM_TEST_MODULE_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PLATFORM_TEST_MODULE_EXPORT int platform_test_module_answer() {
    return 42;
}
