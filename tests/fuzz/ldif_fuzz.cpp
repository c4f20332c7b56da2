// libFuzzer target: the fuzzer's bytes loaded as an LDIF export (first byte: the settings,
// see fuzz_load.h). Built and run by run_fuzzers.sh.

#include <cstddef>
#include <cstdint>

#include "fuzz_load.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    qav::fuzz::LoadBytes(data, size, "LDIF");
    return 0;
}
