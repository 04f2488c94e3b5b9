// Where the Linux programs keep the two registry roots: $QUARVIS_HKLM (default
// /etc/quarvis/hklm.reg, where the package puts the installation key) and $QUARVIS_HKCU (default
// ~/.config/quarvis/hkcu.reg). On Windows the registry itself holds them and this changes nothing.
#pragma once

// Tells the platform layer; once at start, before the first registry call.
void UseQuarvisRegistryFiles();
