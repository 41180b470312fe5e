// The services manager: a service is a library of the module table with
// three entry points named after its three-letter prefix ("OBX_Init",
// "OBX_IOControl", "OBX_Deinit"), registered as the instance "OBX0:" and
// driven through control codes. Services run in the calling process.
//
// Programs reach these calls as exports of "coredll.dll", looked up by name
// (RegisterCoreModule puts them in the module table).
#pragma once
#include "platform/kernel/files.h"
#include "platform/kernel/module.h"

// A service's entry points.
using ServiceInitFn = DWORD (*)(DWORD context);  // the instance's own value; 0 refuses
using ServiceDeinitFn = BOOL (*)(DWORD instance);
using ServiceIoControlFn = BOOL (*)(DWORD instance, DWORD code, BYTE* in, DWORD inSize, BYTE* out, DWORD outSize,
                                    DWORD* returned);

// Loads the library, calls its Init with `context` and registers the instance
// `prefix` + `index` + ":". Null with ERROR_INVALID_PARAMETER (prefix not
// three characters, index above 9), ERROR_ALREADY_EXISTS (that instance is
// registered), ERROR_MOD_NOT_FOUND / ERROR_PROC_NOT_FOUND, or
// ERROR_NOT_SUPPORTED when Init refused.
HANDLE RegisterService(LPCWSTR prefix, DWORD index, LPCWSTR dllName, DWORD context);
// Calls Deinit, frees the library and forgets the instance;
// ERROR_INVALID_HANDLE for a handle that is not a registered service.
BOOL DeregisterService(HANDLE service);
// The handle of the instance named "OBX0:" (case ignored), with its
// library's name (up to 260 characters, when `dllName` is given) and context;
// null with ERROR_NOT_FOUND.
HANDLE GetServiceHandle(LPWSTR name, LPWSTR dllName, DWORD* context);
// Hands the control code and buffers to the service's IOControl; its result.
BOOL ServiceIoControl(HANDLE service, DWORD code, LPVOID in, DWORD inSize, LPVOID out, DWORD outSize, LPDWORD returned,
                      LPOVERLAPPED overlapped);

namespace services {

// Puts "coredll.dll" in the module table with the four calls above as
// exports by name (again after a test hid them: idempotent).
void RegisterCoreModule();
// Tests: "coredll.dll" without those exports, as on a device lacking them.
void HideCoreExportsForTests();

}  // namespace services
