// SPDX-License-Identifier: Apache-2.0
#pragma once
// The checker of external links, made on demand. libcurl and the thirty libraries it brings
// (TLS, Kerberos, LDAP, ...) cost every start of the programs about 10 ms of loading, though
// most runs never go on the network: they live in a module of their own (tidewright-net.so),
// loaded the first time a checker is asked for.

#include <memory>
#include <string>

#include "engine/maintenance/ExternalLinks.h"

namespace tw::net {

// A checker over HTTP(S); null, with the reason in `why`, when the module cannot be loaded.
std::unique_ptr<EHttpChecker> MakeHttpChecker(std::string* why);

// Where the module is looked for beside the program `exe`: installed below the program's
// prefix, then in a build tree.
std::string ModuleBeside(const std::string& exe, bool installed);

}  // namespace tw::net
