// Under AddressSanitizer, freed memory waits in a quarantine (256 MiB by default) before it is
// reused, so the resident set of a loop that frees what it allocates grows until the
// quarantine is full. A small quarantine fills within the warm-up, after which the curve shows
// the code's own memory again. ASAN_OPTIONS still overrides this.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() {
  return "quarantine_size_mb=4";
}
