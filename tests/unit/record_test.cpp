// Record descriptions: column names, column lists and copying same-named fields.
#include <gtest/gtest.h>

#include "models/shared.hpp"
#include "platform/record.hpp"

namespace {

TEST(SnakeCase, ARunOfCapitalsIsOneWord) {
  struct Case {
    const char* name;
    const char* column;
  } cases[] = {
      {"Tenantid", "tenantid"},
      {"TenantCustomerID", "tenant_customer_id"},
      {"UserID", "user_id"},
      {"ID", "id"},
      {"HTTPServer", "http_server"},
      {"OrderDetailID", "order_detail_id"},
      {"Riderkms_v2", "riderkms_v2"},
      {"Slot1", "slot1"},
      {"Customer2Name", "customer2_name"},
      {"totalRevenue", "total_revenue"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::snake_case(c.name), c.column) << c.name;
  }
}

struct Child {
  int64_t Childid = 0;
  PLATFORM_RECORD(Child, "children", FIELD(Childid, "childid"))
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
  PLATFORM_RECORD(Source, "sources", FIELD(Id, "id", platform::key), FIELD(Name, "name"),
                  FIELD(Amount, "amount", 0, "amt"), FIELD(Kms, "kms"), FIELD(Maybe, "maybe"),
                  FIELD(Mismatch, "mismatch"), FIELD(Children, "children"), FIELD(One, "one"))
};

struct Target {
  std::string Mismatch;  // same name, another type: not copied
  app::FlexibleString Kms;
  int64_t Id = 0;
  std::optional<int64_t> Maybe = 9;
  double Amount = 0;
  std::vector<Child> Children;
  std::string Extra = "untouched";
  PLATFORM_RECORD(Target, "targets", FIELD(Mismatch, "mismatch"), FIELD(Kms, "kms"), FIELD(Id, "other_key"),
                  FIELD(Maybe, "maybe"), FIELD(Amount, "amount"), FIELD(Children, "children"),
                  FIELD(Extra, "extra"))
};

TEST(Records, ColumnListsHoldOnlyColumnsUnderTheirColumnNames) {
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
  EXPECT_FALSE(t.Maybe.has_value());
  ASSERT_EQ(t.Children.size(), 2u);
  EXPECT_EQ(t.Children[1].Childid, 2);
  EXPECT_EQ(t.Mismatch, "kept");
  EXPECT_EQ(t.Extra, "untouched");
}

}  // namespace
