// The registry-script registrar: runs a program's own "REGISTRY" resource in
// register mode. The scripts are UTF-16 text in this subset:
//
//   HKLM                           roots: HKCR, HKCU, HKLM (or their long names)
//   {
//       NoRemove SOFTWARE          a key, made when missing; NoRemove and
//       {                          ForceRemove only matter when unregistering
//           'Key name' = s 'text'  a key's default value (optional)
//           {
//               val Name = s 'text'   REG_SZ
//               val Count = d '1033'  REG_DWORD (decimal, or 0x hex)
//           }
//       }
//   }
//
// Tokens are separated by blanks; names may be quoted ('...', with '' for a
// quote), which they must be when they hold blanks. %NAME% anywhere is
// replaced by the caller's replacement of that name ("%%" is a "%"); an
// unknown name is an error. The whole script is checked before anything is
// written, and it is bounded (length, depth, keys), so a broken script
// changes nothing.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "platform/base/types.h"
#include "platform/kernel/resource.h"

namespace registrar {

struct Replacement {
    std::u16string name;  // without the %s
    std::u16string value;
};

// Runs script text. S_OK, or E_INVALIDARG for a malformed script (nothing
// written), or the registry's failure as an HRESULT.
HRESULT RunScript(std::u16string_view script, const std::vector<Replacement>& replacements);

// Runs the module's "REGISTRY" resource `id` (UTF-16LE text, an optional
// byte-order mark first). A missing resource fails with
// HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND).
HRESULT RegisterResource(HINSTANCE module, UINT id, const std::vector<Replacement>& replacements);

}  // namespace registrar
