// Record descriptions: column names, column lists and copying same-named fields.
#include <gtest/gtest.h>

#include "models/shared.hpp"
#include "platform/json/record.hpp"

namespace {

// Tenantid and TenantCustomerID give only their names and so take the defaults, while
// Pickupaddress also passes its own JSON key and column, so one record covers both cases.
struct Named {
  int64_t Tenantid = 0;
  int64_t TenantCustomerID = 0;
  std::string Pickupaddress;
  PLATFORM_RECORD(Named, "named", FIELD(Tenantid), FIELD(TenantCustomerID),
                  FIELD(Pickupaddress, "Pickupaddress", 0, "pickup_address"))
};

TEST(FieldNames, KeyAndColumnDefaultToTheLowerCaseName) {
  // The indexes follow the order of the FIELD entries in PLATFORM_RECORD, so reordering that list
  // breaks the checks below.
  const auto& f = Named::record_info().fields;
  EXPECT_EQ(f[0].json_key(), "tenantid");
  EXPECT_EQ(f[0].column, "tenantid");
  EXPECT_EQ(f[1].json_key(), "tenantcustomerid");
  EXPECT_EQ(f[1].column, "tenantcustomerid");
  // A key given explicitly keeps its capital P; only defaulted names are lowered.
  EXPECT_EQ(f[2].json_key(), "Pickupaddress");
  EXPECT_EQ(f[2].column, "pickup_address");
}

struct Child {
  int64_t Childid = 0;
  PLATFORM_RECORD(Child, "children", FIELD(Childid))
};

struct Source {
  int64_t Id = 0;
  std::string Name;
  double Amount = 0;
  app::FlexibleString Kms;
  std::optional<int64_t> Maybe;
  int64_t Mismatch = 0;
  std::vector<Child> Children;
  Child One;
  PLATFORM_RECORD(Source, "sources", FIELD(Id, platform::key), FIELD(Name), FIELD(Amount, "amount", 0, "amt"),
                  FIELD(Kms), FIELD(Maybe), FIELD(Mismatch), FIELD(Children), FIELD(One))
};

// Fields stand in another order than in Source, and Id has another JSON key, so a copy that paired
// fields by position or key would fail the test below.
struct Target {
  std::string Mismatch;  // same name, another type: not copied
  app::FlexibleString Kms;
  int64_t Id = 0;
  // Starts at 9 so the test can see an empty optional overwrite a value.
  std::optional<int64_t> Maybe = 9;
  double Amount = 0;
  std::vector<Child> Children;
  std::string Extra = "untouched";
  PLATFORM_RECORD(Target, "targets", FIELD(Mismatch), FIELD(Kms), FIELD(Id, "other_key"), FIELD(Maybe),
                  FIELD(Amount), FIELD(Children), FIELD(Extra))
};

TEST(Records, ColumnListsHoldOnlyColumnsUnderTheirColumnNames) {
  // Children and One are listed in the record but hold other records, so they are no columns.
  // Amount appears as amt, its column, not as amount, its key.
  EXPECT_EQ(platform::column_list<Source>(), "id,name,amt,kms,maybe,mismatch");
  EXPECT_EQ(platform::column_list<Source>("a."), "a.id,a.name,a.amt,a.kms,a.maybe,a.mismatch");
}

TEST(Records, CopyFieldsTakesSameNamedFieldsOfTheSameType) {
  Source s;
  s.Id = 7;
  s.Name = "n";
  s.Amount = 0.1;
  s.Kms = "12.50";
  s.Mismatch = 3;
  s.Children = {Child{1}, Child{2}};
  Target t;
  t.Mismatch = "kept";
  platform::copy_fields(s, t);
  EXPECT_EQ(t.Id, 7);
  EXPECT_EQ(t.Amount, 0.1);
  EXPECT_EQ(t.Kms.text, "12.50");
  // s.Maybe was never set, and that emptiness is copied over the 9.
  EXPECT_FALSE(t.Maybe.has_value());
  ASSERT_EQ(t.Children.size(), 2u);
  EXPECT_EQ(t.Children[1].Childid, 2);
  EXPECT_EQ(t.Mismatch, "kept");
  EXPECT_EQ(t.Extra, "untouched");
}

}  // namespace
