#pragma once
// Every scope string the service grants or checks, named once. Route modules build their
// access rules from these names; the console's scope strings are checked against kAll.
#include <array>
#include <string_view>
#include <vector>

namespace lumora::scope {

// Platform operators.
inline constexpr std::string_view kPlatformAdmin = "platform:admin";
inline constexpr std::string_view kPlatformRead = "platform:monetization:read";
inline constexpr std::string_view kPlatformManage = "platform:monetization:manage";
inline constexpr std::string_view kPlatformApprove = "platform:monetization:approve";
// Opening the monetization product from the launcher.
inline constexpr std::string_view kLauncherRead = "launcher:monetization:read";
// Enterprise accounts (agents, merchants, advertisers).
inline constexpr std::string_view kRevenueRead = "monetization:revenue:read";
inline constexpr std::string_view kDownlineRead = "monetization:downline:read";
inline constexpr std::string_view kAgentRead = "monetization:agent:read";
inline constexpr std::string_view kSettlementRead = "monetization:settlement:read";
inline constexpr std::string_view kWithdrawalRead = "monetization:withdrawal:read";
inline constexpr std::string_view kWithdrawalCreate = "monetization:withdrawal:create";
inline constexpr std::string_view kAlertRead = "monetization:alert:read";
inline constexpr std::string_view kAlertConfigure = "monetization:alert:configure";
inline constexpr std::string_view kNetworkRead = "monetization:network:read";
inline constexpr std::string_view kAccountManage = "monetization:account:manage";
inline constexpr std::string_view kAdUnitRead = "monetization:ad-unit:read";
inline constexpr std::string_view kAdUnitCreate = "monetization:ad-unit:create";
inline constexpr std::string_view kPlacementRead = "monetization:placement:read";
inline constexpr std::string_view kReconcileRead = "monetization:reconcile:read";
inline constexpr std::string_view kAiSkillAct = "monetization:ai-skill:act";
inline constexpr std::string_view kWebhookManage = "monetization:webhook:manage";
inline constexpr std::string_view kCampaignRead = "monetization:campaign:read";
inline constexpr std::string_view kCampaignCreate = "monetization:campaign:create";
inline constexpr std::string_view kCreativeCreate = "monetization:creative:create";
inline constexpr std::string_view kRechargeCreate = "monetization:recharge:create";

inline constexpr std::array kAll = {
    kPlatformAdmin,   kPlatformRead,     kPlatformManage,  kPlatformApprove, kLauncherRead,    kRevenueRead,
    kDownlineRead,    kAgentRead,        kSettlementRead,  kWithdrawalRead,  kWithdrawalCreate, kAlertRead,
    kAlertConfigure,  kNetworkRead,      kAccountManage,   kAdUnitRead,      kAdUnitCreate,    kPlacementRead,
    kReconcileRead,   kAiSkillAct,       kWebhookManage,   kCampaignRead,    kCampaignCreate,  kCreativeCreate,
    kRechargeCreate,
};

}  // namespace lumora::scope

namespace lumora {
// A set of scopes of which a request needs any one.
using ScopeList = std::vector<std::string_view>;
}  // namespace lumora

// Who may read the lists that more than one route group serves (the search shows each kind to
// exactly the callers its own list admits).
namespace lumora::access {
inline const ScopeList kSupplyReaders = {scope::kPlatformRead, scope::kPlatformManage, scope::kNetworkRead, scope::kAccountManage,
                                         scope::kAdUnitRead,   scope::kPlacementRead,  scope::kRevenueRead};
inline const ScopeList kDspReaders = {scope::kPlatformRead,   scope::kPlatformManage,  scope::kCampaignRead,
                                      scope::kCampaignCreate, scope::kCreativeCreate, scope::kRechargeCreate};
inline const ScopeList kWithdrawalReaders = {scope::kPlatformRead, scope::kPlatformManage, scope::kPlatformApprove,
                                             scope::kWithdrawalRead, scope::kWithdrawalCreate};
inline const ScopeList kOpenApiManagers = {scope::kPlatformManage, scope::kWebhookManage};
}  // namespace lumora::access
