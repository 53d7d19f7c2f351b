# Every fuzz target, one line each: qev_fuzz_target(<name> <harness under fuzz/> DEPS <libraries>). A new target is
# this line, its harness (defining LLVMFuzzerTestOneInput; it must build with g++ and clang), and its seeds in
# fuzz/corpus/<name>/. The fuzz preset makes it a libFuzzer executable (fuzz/CMakeLists.txt); every test build
# makes it a test that replays its corpus (tests/fuzz/CMakeLists.txt).
qev_fuzz_target(json_mapper foundation/json_mapper/json_mapper_fuzz.cpp DEPS foundation_json_mapper foundation_config nlohmann_json::nlohmann_json)
qev_fuzz_target(pinyin foundation/pinyin/pinyin_fuzz.cpp DEPS foundation_pinyin)
qev_fuzz_target(scene_document platform/scene/scene_document_fuzz.cpp DEPS platform_testing platform_anim platform_audio platform_ui)
qev_fuzz_target(asset_bundle platform/assets/asset_bundle_fuzz.cpp DEPS platform_assets platform_scene)
qev_fuzz_target(phone_link navigation/embedded_web_server_fuzz.cpp DEPS navigation platform_testing foundation_json_mapper)
qev_fuzz_target(event_payload interaction/event_bus/event_payload_fuzz.cpp DEPS interaction_event_bus)
qev_fuzz_target(handwriting games/writing/handwriting_fuzz.cpp DEPS games_writing_message)
