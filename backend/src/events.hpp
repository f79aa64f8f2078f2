#pragma once
// What a change leaves behind for others: audit entries, notifications pushed over the
// per-user event stream, and webhook deliveries queued for the sender.
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

namespace lumora {

class Ctx;

// Server-sent event fan-out per user.
class Hub {
 public:
  struct Sub {
    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::string> queue;
    bool closed = false;
  };
  std::shared_ptr<Sub> subscribe(const std::string& user_id);
  void unsubscribe(const std::string& user_id, const std::shared_ptr<Sub>& s);
  void publish(const std::string& user_id, const std::string& event_data);
  void close_all();
  bool closing() const { return closing_; }

 private:
  std::mutex mu_;
  std::multimap<std::string, std::shared_ptr<Sub>> subs_;
  std::atomic<bool> closing_{false};
};

void audit(Ctx& c, const std::string& action, const std::string& resource_type, const std::string& resource_id,
           const nlohmann::json& detail = nlohmann::json::object(), const std::string& source = "enterprise");
// As audit, for a change to an object that belongs to an enterprise: the owner is kept beside the
// actor's enterprise, so a change platform staff make to a tenant's object is also that tenant's.
void audit_owned(Ctx& c, const std::string& owner_enterprise_id, const std::string& action, const std::string& resource_type,
                 const std::string& resource_id, const nlohmann::json& detail = nlohmann::json::object(),
                 const std::string& source = "enterprise");
// Stores a notification for each active user of an enterprise and pushes it after commit.
void notify_enterprise(Ctx& c, const std::string& enterprise_id, const std::string& title, const std::string& body,
                       const std::string& type, const std::string& category, const std::string& severity,
                       const nlohmann::json& data);
nlohmann::json notification_json(const nlohmann::json& row);
// Records a queued delivery of the event for one subscription; answers the delivery id.
std::string queue_webhook_delivery(Ctx& c, const std::string& webhook_id, const std::string& event, const std::string& payload);
// Records a webhook delivery for each active subscription listening to the event that belongs to the
// event's enterprise or one of its ancestors; no other tenant hears of it.
void queue_webhook_event(Ctx& c, const std::string& enterprise_id, const std::string& event, const nlohmann::json& payload);

}  // namespace lumora
