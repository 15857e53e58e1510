// The public keys whose signatures the updater accepts on a package. Each
// executable links its own definition, generated at configure time from the
// key list it is built with (NORVIX_UPDATE_PUBLIC_KEYS for update.exe); an
// empty list checks no signature.
#pragma once

#include <span>

#include "PackageSignature.h"

std::span<const updater::Ed25519PublicKey> BuiltInUpdateKeys();
