// Built into the sanitizer runs of the kit's tests: the options their environment gives, also
// for the listing run that discovers the cases, which gets no environment.
extern "C" const char* __asan_default_options()
{
    // intercept_tls_get_addr=0: the record of dynamic thread-local blocks that the interception
    // keeps gets a block with a wrong start and size on this system, and the leak check then
    // reads outside memory at exit.
    return "detect_leaks=1:abort_on_error=1:strict_string_checks=1:intercept_tls_get_addr=0";
}

extern "C" const char* __lsan_default_options()
{
    return "suppressions=" QELLAN_LSAN_SUPPRESSIONS;
}

extern "C" const char* __ubsan_default_options()
{
    return "print_stacktrace=1:halt_on_error=1";
}
