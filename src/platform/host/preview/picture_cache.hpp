// A bounded cache of drawn pictures, least recently used first out, so that a page that keeps
// asking for new variants never makes the host's memory grow past the bounds.
#pragma once

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace host {

class PictureCache {
  public:
    // At most `maxEntries` pictures and `maxBytes` of their bytes; a picture larger than
    // `maxBytes` alone is served but not kept.
    PictureCache(std::size_t maxEntries, std::size_t maxBytes)
        : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    std::shared_ptr<const std::string> find(const std::string& key) {
        std::lock_guard lock(mutex_);
        const auto found = index_.find(key);
        if (found == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, found->second);
        return found->second->bytes;
    }

    void insert(const std::string& key, std::shared_ptr<const std::string> bytes) {
        std::lock_guard lock(mutex_);
        if (bytes->size() > maxBytes_ || maxEntries_ == 0) return;
        if (const auto found = index_.find(key); found != index_.end()) {
            bytes_ -= found->second->bytes->size();
            order_.erase(found->second);
            index_.erase(found);
        }
        bytes_ += bytes->size();
        order_.push_front({key, std::move(bytes)});
        index_[key] = order_.begin();
        while (order_.size() > maxEntries_ || bytes_ > maxBytes_) {
            bytes_ -= order_.back().bytes->size();
            index_.erase(order_.back().key);
            order_.pop_back();
        }
    }

    std::size_t size() const {
        std::lock_guard lock(mutex_);
        return order_.size();
    }
    std::size_t bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }

  private:
    struct Item {
        std::string key;
        std::shared_ptr<const std::string> bytes;
    };
    const std::size_t maxEntries_;
    const std::size_t maxBytes_;
    mutable std::mutex mutex_;
    std::list<Item> order_;  // most recently used first
    std::unordered_map<std::string, std::list<Item>::iterator> index_;
    std::size_t bytes_ = 0;
};

}  // namespace host
