#pragma once
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace talven::platform {

namespace exit_detail {
struct Procedures {
  std::vector<std::pair<int, std::function<void()>>> entries;
  int next_id = 1;
};
}  // namespace exit_detail

// Keeps an exit procedure registered for as long as it lives, so a procedure never runs after the
// object it works on is gone. Either side may go first.
class ExitProcedure {
 public:
  ExitProcedure() = default;
  ExitProcedure(std::weak_ptr<exit_detail::Procedures> procedures, int id)
      : procedures_(std::move(procedures)), id_(id) {}
  ExitProcedure(ExitProcedure&& other) noexcept = default;
  ExitProcedure& operator=(ExitProcedure&& other) noexcept {
    if (this != &other) {
      Release();
      procedures_ = std::move(other.procedures_);
      id_ = other.id_;
    }
    return *this;
  }
  ExitProcedure(const ExitProcedure&) = delete;
  ExitProcedure& operator=(const ExitProcedure&) = delete;
  ~ExitProcedure() { Release(); }

  void Release() {
    if (auto procedures = procedures_.lock()) {
      std::erase_if(procedures->entries, [this](const auto& entry) { return entry.first == id_; });
    }
    procedures_.reset();
  }

 private:
  std::weak_ptr<exit_detail::Procedures> procedures_;
  int id_ = 0;
};

// Ends the program the way the run-time did: exit procedures first (latest registered first), then the
// process exit code. Tests substitute an implementation that records the code instead of exiting.
class ProgramExit {
 public:
  virtual ~ProgramExit() = default;
  [[nodiscard]] ExitProcedure AddExitProcedure(std::function<void()> procedure) {
    const int id = procedures_->next_id++;
    procedures_->entries.emplace_back(id, std::move(procedure));
    return ExitProcedure(procedures_, id);
  }
  [[noreturn]] void End(int exit_code) {
    RunExitProcedures();
    Terminate(exit_code);
    __builtin_unreachable();  // Terminate never returns; the compiler cannot see through the override
  }

 protected:
  [[noreturn]] virtual void Terminate(int exit_code) = 0;

 private:
  void RunExitProcedures() {
    auto& entries = procedures_->entries;
    while (!entries.empty()) {
      auto procedure = std::move(entries.back().second);
      entries.pop_back();
      procedure();
    }
  }
  std::shared_ptr<exit_detail::Procedures> procedures_ = std::make_shared<exit_detail::Procedures>();
};

// The real one: flushes standard output and leaves the process.
class ProcessExit final : public ProgramExit {
 protected:
  [[noreturn]] void Terminate(int exit_code) override;
};

}  // namespace talven::platform
