/*
 * Holds the service's names and description, and the registry steps around an install or uninstall
 * run. After an install, the description goes into the existing service key and an event source
 * key is created or updated so that the system log can show the service's events. An uninstall
 * removes that event source tree again. Both steps read the installation paths before anything
 * else.
 */
#include "ServiceRegistration.h"

#include "LoadFunctions.h"
#include "QuarvisServiceUnit.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "texts/service_words.h"

const char* const ServiceName = "ServiceQuarvis";
const char* const ServiceDisplayName = "Quarvis Service";

std::string ServiceDescription() {
    return Say(ServiceWords::Description, QUARVIS_MAKER_WEB);
}

namespace {

std::string ServiceKeyPath() {
    return std::string("SYSTEM\\CurrentControlSet\\Services\\") + ServiceName;
}
std::string EventSourceKeyPath() {
    return std::string("SYSTEM\\CurrentControlSet\\Services\\Eventlog\\Application\\") +
           ServiceName;
}
// Error, warning and information events.
constexpr unsigned long EventTypesSupported = 7;

}  // namespace

void TServiceQuarvis::ServiceAfterInstall() {
    ReadInstallPaths();
    DebugLog("Service | Service Install");
    // The service key is made by whoever registered the service; the description goes with it.
    if (auto serviceKey = platform::WritableRegistryKey::OpenExisting(
            platform::RegistryRoot::LocalMachine, ServiceKeyPath())) {
        // Written only when the service key already exists; this step never creates it.
        serviceKey->WriteString("Description", ServiceDescription());
    }
    auto eventSource = platform::WritableRegistryKey::OpenOrCreate(
        platform::RegistryRoot::LocalMachine, EventSourceKeyPath());
    // Windows reads the event message texts from the file named here, which is the program itself.
    eventSource.WriteString("EventMessageFile", platform::ProgramPath());
    eventSource.WriteDword("TypesSupported", EventTypesSupported);
}

void TServiceQuarvis::ServiceAfterUninstall() {
    ReadInstallPaths();
    DebugLog("Service | Service Uninstall");
    // Only the event source tree is removed; the service key is left untouched here.
    if (platform::RegistryKeyExists(platform::RegistryRoot::LocalMachine, EventSourceKeyPath())) {
        platform::DeleteRegistryTree(platform::RegistryRoot::LocalMachine, EventSourceKeyPath());
    }
}
