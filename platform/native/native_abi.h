#pragma once
// The C functions of the native sensing library that this system calls, as the library exports them. Texts
// are NUL-terminated UTF-8, booleans int32 (non-zero true), byte arrays a pointer to the first byte (null
// when there are none) with their count. Results: 0 or more for success; -2 no such thing, -11 nothing now,
// -12 the buffer is too small (the size out-parameter then holds the bytes needed); results the callers
// ignore are returned anyway.
//
// Only the library and the loader's function types use these declarations; the system reaches the library
// through platform::native::NativeLibrary.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

int32_t Native_startEventServer(int32_t port);
int32_t Native_startEventClient(const char* address, int32_t port, uint8_t role);
int32_t Native_sendEvent(int32_t is_temp, uint16_t level, const uint8_t* bytes, int32_t size);
int32_t Native_getEvent(int32_t* is_temp, uint16_t* level, uint8_t* buffer, int32_t* size, int32_t max_size);
int32_t Native_finishEvent(void);
int32_t Native_setCameraTask(int32_t role, const char* task, const uint8_t* param, int32_t size);
int32_t Native_setPreviewTask(void);
int32_t Native_switchNextCamera(void);
int32_t Native_setTangram(const char* target);
// fmt: 0 RGBA, 1 RGB, 2 BGRA, 3 BGR; rows top first.
int32_t Native_getCameraTexture(int32_t id, int32_t* w, int32_t* h, int32_t* fmt, int32_t* size, uint8_t* buffer,
                                int32_t max_size);
int32_t Native_setMicTask(int32_t role, const char* task, const uint8_t* param, int32_t size);

#ifdef __cplusplus
}
#endif
