# Every fuzz target, one line each: qev_fuzz_target(<name> <harness under fuzz/> DEPS <libraries>). A new target is
# this line, its harness (defining LLVMFuzzerTestOneInput; it must build with g++ and clang), and its seeds in
# fuzz/corpus/<name>/. The fuzz preset makes it a libFuzzer executable (fuzz/CMakeLists.txt); every test build
# makes it a test that replays its corpus (tests/fuzz/CMakeLists.txt).
qev_fuzz_target(json_mapper foundation/json_mapper/json_mapper_fuzz.cpp DEPS foundation_json_mapper nlohmann_json::nlohmann_json)
