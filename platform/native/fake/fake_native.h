#pragma once
// The control functions of the fake native library (libFakeNative.so), a stand-in for the native sensing
// library that tests and trial runs load by path. Besides the library's own functions
// (platform/native/native_abi.h) it exports these, which tests look up in the same loaded library
// (platform/native/fake/fake_native_control.h).
//
// What the fake does:
//   events     Native_sendEvent queues the event on this device; with the network on, it goes to the event
//              server instead, which relays every event to every connected client, the sender included.
//              Native_getEvent hands out the oldest queued event (-11 when none, -12 with the needed size
//              when it does not fit) and holds it until Native_finishEvent; a finish also drops an event that
//              was refused for its size. A call of Native_getEvent while an event is held counts as a
//              protocol error.
//   network    off unless FakeNative_useNetwork(1) or the environment variable QEV_FAKE_NATIVE_NETWORK=1. The
//              server listens on 127.0.0.1 only (port 0: a free port, see FakeNative_serverPort); a client
//              asked for port 0 connects to this library's own server. Clients connect in the background and
//              keep what is sent before that. Frames on the wire: u32 length, u8 is_temp, u16 level, the
//              bytes.
//   camera     after Native_setPreviewTask (until the task "NONE"), each Native_getCameraTexture gives a new
//   frame
//              of the chosen size and format (320x240 BGR at first): four quadrants, red, green, blue and
//              yellow from the top left, with a white border, in the frame's byte order.
//   calls      every call but the two polls is recorded as a line of text (at most the last 10,000), e.g.
//              "setCameraTask role=0 task=CARD param=4142 size=2" (param in hexadecimal, "null" for no
//              bytes).
//   scripts    queued answers that the next polls give before anything else (wrong sizes, -12 twice, ...).
// All functions may be called from any thread.

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// Stops the network, forgets every event, call, script and setting.
int32_t FakeNative_reset(void);
int32_t FakeNative_callCount(void);
// Copies the text of call `index` (0 the oldest kept) with a NUL; its length, or -1 when there is no such
// call.
int32_t FakeNative_call(int32_t index, char* buffer, int32_t max_size);
int32_t FakeNative_getEventCalls(void);
int32_t FakeNative_protocolErrors(void);
// The next Native_getEvent answers `result` with *size = size, copying nothing.
int32_t FakeNative_scriptGetEvent(int32_t result, int32_t size);
// Queues an event on this device as if it had arrived (a recognition result, a peer's event).
int32_t FakeNative_queueEvent(int32_t is_temp, uint16_t level, const uint8_t* bytes, int32_t size);
int32_t FakeNative_pendingEvents(void);
int32_t FakeNative_setCameraFrame(int32_t w, int32_t h, int32_t fmt);
// The next Native_getCameraTexture answers `result` with these values, copying nothing.
int32_t FakeNative_scriptCameraTexture(int32_t result, int32_t w, int32_t h, int32_t fmt, int32_t size);
int32_t FakeNative_getCameraTextureCalls(void);
// What Native_setMicTask answers (1 at first).
int32_t FakeNative_setMicResult(int32_t result);
int32_t FakeNative_useNetwork(int32_t on);
// The port the server listens on; 0 when none.
int32_t FakeNative_serverPort(void);
int32_t FakeNative_serverClients(void);
int32_t FakeNative_clientConnected(void);

#ifdef __cplusplus
}
#endif
