// Windows only: the Node-API imports name the host "node.exe" (the name in node-api-headers'
// .def file) and are delay-loaded. When the loader comes to resolve them, hand it the running
// executable instead, so the addon also loads into a host with another name.
#include <windows.h>

#include <delayimp.h>

namespace {

FARPROC WINAPI resolveHost(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary || info == nullptr || info->szDll == nullptr) {
    return nullptr;
  }
  if (lstrcmpiA(info->szDll, "node.exe") != 0) return nullptr;
  return reinterpret_cast<FARPROC>(GetModuleHandleW(nullptr));
}

// Installed while the DLL loads, before Node can call napi_register_module_v1 and with it the
// first delay-loaded import.
const bool hookInstalled = [] {
  __pfnDliNotifyHook2 = resolveHost;
  return true;
}();

}  // namespace
