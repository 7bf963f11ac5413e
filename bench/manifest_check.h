// The checking tool's kind "manifest": reads Package.swift manifests and prints what the index takes from
// each.
#pragma once

#include <string>

/// Prints "FILE ok NAME dependencies N targets M", "FILE noPackage", or "FILE error: MESSAGE" when the
/// file cannot be read. Returns 0 for a package, 1 otherwise.
int checkManifest(const std::string& file);
