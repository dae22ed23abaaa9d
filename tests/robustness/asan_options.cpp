// Under AddressSanitizer a failed allocation must come back as null, as it
// does without it, so that the program's own out-of-memory texts show; the
// cap makes the huge frame stores fail the same way that a memory limit
// does in the plain build.
extern "C" const char *__asan_default_options()
{
    return "allocator_may_return_null=1:max_allocation_size_mb=128";
}
