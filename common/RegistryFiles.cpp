/*
 * Hands the platform layer the environment variables and default paths of the two registry files.
 */
#include "RegistryFiles.h"

#include "platform/registry.h"

void UseQuarvisRegistryFiles() {
    platform::SetRegistryRootFiles({
        .localMachineVariable = "QUARVIS_HKLM",
        .localMachineDefault = "/etc/quarvis/hklm.reg",
        .currentUserVariable = "QUARVIS_HKCU",
        .currentUserDefaultBelowHome = ".config/quarvis/hkcu.reg",
    });
}
