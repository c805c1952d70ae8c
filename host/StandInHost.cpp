/*
 * Implements the test API over a HostState that this object owns. The Make functions create
 * objects in its store and wrap one outside reference in an ObjectRef; the readers resolve
 * borrowed handles and copy data out; the record and audit queries copy or summarise state; and
 * the fault-injection setters only store flags and counters in the state. Handles given to the
 * readers and setters are checked against the store's live objects, so a dead or wrong-class
 * handle throws std::invalid_argument instead of being dereferenced; IsLive answers false instead.
 */
#include "host/StandInHost.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "host/ElementData.h"
#include "host/HostState.h"
#include "host/TagTree.h"

namespace dmhost {
namespace {

// Find gives null for a released or unknown handle, and the class comparison comes before the
// static_cast, so the cast only ever targets an object of the matching type. Both failures throw,
// naming the expected class.
template <class T>
T& Expect(const HostState& state, DM_Object handle, ObjectClass expected) {
    HostObject* object = state.store().Find(handle);
    if (object == nullptr || object->objectClass != expected) {
        throw std::invalid_argument(std::string("not a live ") + ObjectClassName(expected));
    }
    return *static_cast<T*>(object);
}

// Multiplies in 64 bits; an empty list gives 1 and any zero size gives 0, so {3, 4} gives 12 and
// {3, 0} gives 0.
uint64_t ProductOf(const std::vector<uint32_t>& dimensions) {
    uint64_t product = 1;
    for (uint32_t size : dimensions)
        product *= size;
    return product;
}

// A data type of size 0 is unsupported; an empty list or a zero size means no elements; the values
// must match exactly, so {3, 4} needs 12; and calibrations may fall short of the dimensions but
// not exceed them, since MakeImage copies them onto the start of the image's list.
void CheckSpec(const ImageSpec& spec, const std::vector<uint32_t>& dimensions) {
    if (DataTypeSize(spec.dataType) == 0) {
        throw std::invalid_argument("unsupported data type " + std::to_string(spec.dataType));
    }
    if (dimensions.empty() || ProductOf(dimensions) == 0) {
        throw std::invalid_argument("an image needs at least one element");
    }
    if (ProductOf(dimensions) != spec.values.size()) {
        throw std::invalid_argument("the values do not fill the dimensions");
    }
    if (spec.calibrations.size() > dimensions.size()) {
        throw std::invalid_argument("more calibrations than dimensions");
    }
}

}  // namespace

StandInHost::StandInHost(uint32_t version) : fState(std::make_unique<HostState>(version)) {}
StandInHost::~StandInHost() = default;

HostInterface* StandInHost::Interface() {
    return fState->Interface();
}
HostContext* StandInHost::NewContext() {
    return fState->NewContext();
}
ClassInterface* StandInHost::NewClassInterface(std::string_view className) {
    return fState->NewClassInterface(className);
}
void StandInHost::SetVersion(uint32_t version) {
    fState->version = version;
}
uint32_t StandInHost::Version() const {
    return fState->version;
}

// ---- Making objects ----

ObjectRef StandInHost::MakeImage(const ImageSpec& spec) {
    std::vector<uint32_t> dimensions = spec.dimensions;
    // With no dimensions given the values form one dimension; no values then gives {0}, which
    // CheckSpec refuses.
    if (dimensions.empty())
        dimensions.push_back(static_cast<uint32_t>(spec.values.size()));
    // Checked before NewImage, so a bad spec creates no object.
    CheckSpec(spec, dimensions);
    ImageObject* image = fState->NewImage(spec.name, spec.dataType, dimensions);
    // The reference is wrapped in an ObjectRef at once, so if writing values or tags throws later,
    // destroying the ObjectRef gives the reference back.
    fState->store().AddExternal(image);
    ObjectRef result(*this, ToHandle(image));
    for (size_t i = 0; i < spec.values.size(); ++i) {
        // Each double is converted to the image's data type and stored as element i.
        WriteElement(spec.dataType, image->data.data(), i, spec.values[i]);
    }
    // Overwrites only the first spec.calibrations.size() entries; later dimensions keep what
    // NewImage set.
    std::copy(spec.calibrations.begin(), spec.calibrations.end(), image->calibrations.begin());
    image->intensityUnit = spec.intensityUnit;
    AddMembers(fState->store(), *image->tags, spec.tags);
    return result;
}

ObjectRef StandInHost::MakeString(std::string_view text) {
    StringObject* string = fState->NewString(std::string(text));
    fState->store().AddExternal(string);
    return ObjectRef(*this, ToHandle(string));
}

ObjectRef StandInHost::MakeTagGroup(const std::vector<TagValue>& members) {
    TagGroupObject* group = NewGroup(fState->store(), false);
    fState->store().AddExternal(group);
    ObjectRef result(*this, ToHandle(group));
    AddMembers(fState->store(), *group, members);
    return result;
}

ObjectRef StandInHost::MakeThrowable(int32_t code, DM_ErrorDetail detail) {
    ThrowableObject* throwable = fState->NewThrowable(code, detail);
    fState->store().AddExternal(throwable);
    return ObjectRef(*this, ToHandle(throwable));
}

// ---- Reading objects ----

ImageSnapshot StandInHost::ReadImage(DM_Object handle, ImageValues values) const {
    // Copies everything at this moment; values go through ReadElements as doubles over
    // ElementCount elements, and the root tag group is converted with an empty label.
    const auto& image = Expect<ImageObject>(*fState, handle, ObjectClass::kImage);
    ImageSnapshot snapshot;
    snapshot.name = image.name;
    snapshot.dataType = image.dataType;
    snapshot.dimensions = image.dimensions;
    if (values == ImageValues::kWithValues)
        snapshot.values = ReadElements(image.dataType, image.data.data(), image.ElementCount());
    snapshot.calibrations = image.calibrations;
    snapshot.intensityUnit = image.intensityUnit;
    snapshot.tags = ToTagValue(*image.tags, "");
    snapshot.lockCount = image.lockCount;
    snapshot.dataChangedCount = image.dataChangedCount;
    snapshot.valid = image.valid;
    return snapshot;
}

std::string StandInHost::ReadText(DM_Object handle) const {
    return Expect<StringObject>(*fState, handle, ObjectClass::kString).text;
}

TagValue StandInHost::ReadTags(DM_Object handle) const {
    return ToTagValue(Expect<TagGroupObject>(*fState, handle, ObjectClass::kTagGroup), "");
}

std::string StandInHost::ThrowableMessage(DM_Object handle) const {
    return Expect<ThrowableObject>(*fState, handle, ObjectClass::kThrowable).message;
}

int32_t StandInHost::ThrowableCode(DM_Object handle) const {
    return Expect<ThrowableObject>(*fState, handle, ObjectClass::kThrowable).code;
}

ObjectClass StandInHost::ClassOf(DM_Object handle) const {
    const HostObject* object = fState->store().Find(handle);
    if (object == nullptr)
        throw std::invalid_argument("not a live host object");
    return object->objectClass;
}

bool StandInHost::IsLive(DM_Object handle) const {
    // A null handle is answered false before the store is asked, and a dead one gives false rather
    // than throwing.
    return handle != nullptr && fState->store().Find(handle) != nullptr;
}

int32_t StandInHost::ReferenceCount(DM_Object handle) const {
    // Counts only references held outside the host: an object with 3 references, 1 of them held by
    // a host structure, reports 2.
    const HostObject* object = fState->store().Find(handle);
    if (object == nullptr)
        throw std::invalid_argument("not a live host object");
    return object->references - object->hostReferences;
}

int32_t StandInHost::LockCount(DM_Object handle) const {
    return Expect<ImageObject>(*fState, handle, ObjectClass::kImage).lockCount;
}

// ---- Output, pending exception, records ----

const std::string& StandInHost::ResultsText() const {
    return fState->results;
}
void StandInHost::ClearResults() {
    fState->results.clear();
}
const std::vector<Alert>& StandInHost::Alerts() const {
    return fState->alerts;
}

bool StandInHost::HasPendingException() const {
    return fState->pending() != nullptr;
}
std::string StandInHost::PendingExceptionMessage() const {
    return fState->pending() == nullptr ? std::string() : fState->pending()->message;
}
int32_t StandInHost::PendingExceptionCode() const {
    return fState->pending() == nullptr ? 0 : fState->pending()->code;
}
DM_Object StandInHost::PendingException() const {
    // Borrowed: no reference is added, and a null pending exception gives a null handle.
    return ToHandle(fState->pending());
}
void StandInHost::ClearPendingException() {
    fState->SetPending(nullptr);
}

std::vector<InstalledFunction> StandInHost::InstalledFunctions() const {
    std::vector<InstalledFunction> functions;
    for (const FunctionObject* function : fState->installed()) {
        functions.push_back({function->signatureText, function->signature.name, function->flags});
    }
    return functions;
}

std::vector<std::string> StandInHost::UninstalledSignatures() const {
    return fState->uninstalled();
}

std::vector<std::string> StandInHost::RegisteredClasses() const {
    std::vector<std::string> names;
    for (const ScriptClassObject* scriptClass : fState->classes()) {
        names.push_back(scriptClass->name);
    }
    return names;
}

std::vector<std::string> StandInHost::ClassMethods(std::string_view className) const {
    std::vector<std::string> methods;
    // An unknown class name gives an empty list rather than an error.
    if (const ScriptClassObject* scriptClass = fState->FindClass(className)) {
        for (const FunctionObject* method : scriptClass->methods) {
            methods.push_back(method->signatureText);
        }
    }
    return methods;
}

const std::vector<std::string>& StandInHost::CallLog() const {
    return fState->callLog;
}
int32_t StandInHost::CallCount(std::string_view functionName) const {
    // Counts exact matches among the logged names; with log {A, B, A}, CallCount of A is 2.
    return static_cast<int32_t>(
        std::count(fState->callLog.begin(), fState->callLog.end(), functionName));
}
void StandInHost::ClearCallLog() {
    fState->callLog.clear();
}

std::optional<int32_t> StandInHost::LastSetCalibrationFormat() const {
    return fState->lastSetCalibrationFormat;
}
std::optional<int32_t> StandInHost::LastGetCalibrationFormat() const {
    return fState->lastGetCalibrationFormat;
}

// ---- Audit ----

AuditSnapshot StandInHost::Audit() const {
    AuditSnapshot snapshot;
    // Each live object adds 1 to its class's object count and its outside references to the
    // reference count; an image with references 2 and hostReferences 1 adds 1 and 1.
    fState->store().ForEach([&snapshot](const HostObject& object) {
        const int c = static_cast<int>(object.objectClass);
        ++snapshot.objects[c];
        snapshot.references[c] += object.references - object.hostReferences;
    });
    snapshot.interfaceReferences = fState->interfaceReferences;
    // Class interface references are summed over every class interface, and a context counts as
    // open until marked released.
    for (const auto& entry : fState->classInterfaces()) {
        snapshot.classInterfaceReferences += entry.second->references;
    }
    for (const auto& context : fState->contexts()) {
        if (!context->released)
            ++snapshot.openContexts;
    }
    snapshot.stringLocks = static_cast<int32_t>(fState->StringLockCount());
    snapshot.imageLocks = static_cast<int32_t>(fState->LockCount());
    return snapshot;
}

const std::vector<std::string>& StandInHost::AuditErrors() const {
    return fState->auditErrors;
}
void StandInHost::ClearAuditErrors() {
    fState->auditErrors.clear();
}

// ---- Fault injection ----

void StandInHost::MakeFunctionStale(std::string_view signature, int32_t times) {
    // Keyed by the exact signature text; a second call replaces the count rather than adding to
    // it.
    fState->staleCalls[std::string(signature)] = times;
}

void StandInHost::FailNextCall(std::string_view functionName, int32_t code, std::string message) {
    // Keyed by function name, so a second call before the failure fires replaces the first code
    // and message.
    fState->failures[std::string(functionName)] = InjectedFailure{code, std::move(message)};
}

void StandInHost::RefuseNextLock() {
    fState->refuseNextLock = true;
}

void StandInHost::ReportDimensionCount(DM_Object image, uint32_t count) {
    // Stored as given; 0 restores reporting of the real dimension count.
    Expect<ImageObject>(*fState, image, ObjectClass::kImage).reportedDimensions = count;
}

void StandInHost::InvalidateWhenLocked(DM_Object image) {
    // Only sets the flag; the image itself stays valid for now.
    Expect<ImageObject>(*fState, image, ObjectClass::kImage).invalidateWhenLocked = true;
}

void StandInHost::InvalidateImage(DM_Object handle) {
    auto& image = Expect<ImageObject>(*fState, handle, ObjectClass::kImage);
    // The image is marked invalid before its locks are dropped; its elements stay in place, so
    // ReadImage can still return them.
    image.valid = false;
    fState->DropLocksOf(image);
}

}  // namespace dmhost
