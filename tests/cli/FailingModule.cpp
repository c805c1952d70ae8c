// A stand-in module for the xrayutils tests: its Zor_XrayUtilsVersion writes a line to the
// Results window and then fails with a message, as a failing script function would.
#include <cstring>

#include "interface/DMPlugInInterface.h"

namespace {

// The message carried by the thrown error, and below it the line written to the Results window
// before the throw.
const char* const kMessage = "the version is not available";
const char* const kResultsLine = "looking for the version\n";

// The host interface received by DMPlugIn_Link_2. A reference is added there and dropped in
// PlugInShutdown. Every other function here reads this pointer, so the link call has to come
// first.
HostInterface* linked = nullptr;
// The function object returned by InstallFunction in PlugInStartup; PlugInShutdown uninstalls it
// and releases it.
DM_Object installed = nullptr;

// Looks up the host's Result function and wraps kResultsLine in a new host string. It calls Result
// with that string as its single argument, then releases the string and the function through their
// classes so no reference is left behind.
void WriteResults(HostContext* context) {
    DM_Object result = linked->table->LookUpFunction(linked, 0, "void Result( dm_string )");
    ArgumentCell cell;
    // Clears the whole cell so that object is the only member with a value when it is passed to
    // CallFunction.
    std::memset(&cell, 0, sizeof cell);
    cell.object = context->table->NewString(context, 0, kResultsLine, std::strlen(kResultsLine));
    context->table->CallFunction(context, result, 1, &cell);
    ClassInterface* strings = linked->table->GetClass(linked, 0, "Gatan:DigitalMicrograph:String");
    strings->table->ReleaseObject(strings, cell.object);
    strings->table->ReleaseClass(strings);
    ClassInterface* functions =
        linked->table->GetClass(linked, 0, "Gatan:DigitalMicrograph:Function");
    functions->table->ReleaseObject(functions, result);
    functions->table->ReleaseClass(functions);
}

// Writes the Results line first, then makes a message throwable and sets it as the context's
// pending exception. It drops its own references to the throwable and the context and returns
// null, so the caller sees a failure instead of a string.
DM_Object DM_CDECL FailingVersion() {
    HostContext* context = linked->table->GetContext(linked);
    WriteResults(context);
    DM_Object error = context->table->MakeThrowable(context, DM_ERROR_MESSAGE,
                                                    reinterpret_cast<DM_ErrorDetail>(kMessage));
    context->table->SetException(context, error);
    ClassInterface* throwables =
        linked->table->GetClass(linked, 0, "Gatan:DigitalMicrograph:Throwable");
    throwables->table->ReleaseObject(throwables, error);
    throwables->table->ReleaseClass(throwables);
    context->table->Release(context);
    return nullptr;
}

}  // namespace

extern "C" {

// Reports interface version 2, the same number as the DMPlugIn_Link_2 entry defined next.
DM_EXPORT int32_t DM_CDECL DMPlugIn_GetVersion(void) {
    return 2;
}

DM_EXPORT void DM_CDECL DMPlugIn_Link_2(HostInterface* host) {
    host->table->AddReference(host);
    linked = host;
}

DM_EXPORT void DM_CDECL PlugInStartup(void) {
    // Registers FailingVersion under the script signature, so any script call of
    // Zor_XrayUtilsVersion runs FailingVersion.
    installed = linked->table->InstallFunction(linked, 0, 0, "dm_string Zor_XrayUtilsVersion(void)",
                                               DM_FUNCTION_PLAIN,
                                               reinterpret_cast<DM_EntryPoint>(FailingVersion));
}

DM_EXPORT void DM_CDECL PlugInRun(void) {}

DM_EXPORT void DM_CDECL PlugInCleanup(void) {}

// Uninstalls the function before releasing the module's reference to it. The host reference is
// released last, and linked is cleared after it.
DM_EXPORT void DM_CDECL PlugInShutdown(void) {
    linked->table->UninstallFunction(linked, installed);
    ClassInterface* functions =
        linked->table->GetClass(linked, 0, "Gatan:DigitalMicrograph:Function");
    functions->table->ReleaseObject(functions, installed);
    functions->table->ReleaseClass(functions);
    linked->table->Release(linked);
    linked = nullptr;
}

}  // extern "C"
