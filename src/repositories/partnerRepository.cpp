/*
 * Builds a PartnerRepository from a class hidden in an unnamed namespace; it holds db by
 * reference, so db must outlive it.
 */
#include "repositories/partnerRepository.hpp"

namespace app {
namespace {

class partnerRepository final : public PartnerRepository {
 public:
  explicit partnerRepository(platform::db::Db& db) : db(db) {}

 private:
  [[maybe_unused]] platform::db::Db& db;
};

}  // namespace

std::unique_ptr<PartnerRepository> NewPartnerRepository(platform::db::Db& db) {
  return std::make_unique<partnerRepository>(db);
}

}  // namespace app
