#pragma once
// The backend's routes, one group per file in this folder. A new route joins the file of its group; a new
// group is a new file here with its Add...Routes function, declared below, listed in kRouteGroups and in the
// CMakeLists.txt of the backend.

#include <optional>

#include "router.h"
#include "store.h"

namespace backend {

void AddQrRoutes(Router& router);       // the QR login: code, picture, confirmation page, poll
void AddSessionRoutes(Router& router);  // login with the stored token, account information, version check
void AddValueRoutes(Router& router);    // per-user values
void AddAssetRoutes(Router& router);    // asset information and the files themselves
void AddUploadRoutes(Router& router);   // usage uploads
void AddSmsRoutes(Router& router);      // the SMS login
void AddAdminRoutes(Router& router);    // faults, notice and what the tests read back

inline constexpr void (*kRouteGroups[])(Router&) = {AddQrRoutes,     AddSessionRoutes, AddValueRoutes, AddAssetRoutes,
                                                    AddUploadRoutes, AddSmsRoutes,     AddAdminRoutes};

// Shared by the groups that log in or need a login.
json CredentialJson(const Credential& credential);  // {"account_id", "token", "session_token"}
// The account of the body's unexpired "session_token".
std::optional<int> SessionAccount(Context& ctx, const json& body);

}  // namespace backend
