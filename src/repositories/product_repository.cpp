// The catalogue: categories, products, variant groups, offers at store locations and the
// listings that read them. Stock balances are always summed from the movements.
#include <chrono>

#include "platform/json/streamed.hpp"
#include "platform/json/text.hpp"
#include "platform/json/timefmt.hpp"
#include "platform/ops/log.hpp"
#include "platform/page.hpp"
#include "repositories/product_repository.hpp"

namespace app {
namespace {

using platform::Result;
using platform::Status;
using platform::db::Query;

// The category list takes no parameters, so GetProductCategory can log this text exactly as it is
// run.
constexpr const char* kCategories =
    "SELECT * FROM productcategories WHERE moduleid = 2 AND status = 'Active'";

// Keeps the approved products the store does not offer yet. The store and tenant tests sit in the
// ON clause, so a product without an offer survives the join with NULL offer columns, and
// `b.productid IS NULL` then picks just those. Moving the store test into WHERE would leave no
// rows at all. With products 1, 2 and 3 and an offer for 2, the result is 1 and 3. The store is
// bound before the tenant.
constexpr const char* kCatalogue =
    "SELECT a.* FROM products a "
    "LEFT JOIN productlocations b ON a.productid = b.productid AND b.locationid = ? AND b.tenantid = "
    "a.tenantid "
    "WHERE a.approve = 1 AND a.tenantid = ? AND b.productid IS NULL";

constexpr const char* kTenantById = "SELECT * FROM tenants WHERE tenantid = ? ORDER BY tenantid LIMIT 1";

// The full listing. The balance per product and location reads only the product's own
// movements (productstocks is indexed on productid, locationid), so its cost follows the
// listed products and not the size of the ledger.
constexpr const char* kFullListing =
    "SELECT a.*, b.status, c.categoryname, d.subcatname AS subcategoryname, ps.locationid, "
    "COALESCE(ps.quantity, 0) AS quantity "
    "FROM products a "
    "LEFT JOIN productlocations b ON a.productid = b.productid "
    "LEFT JOIN productcategories c ON a.categoryid = c.categoryid "
    "LEFT JOIN productsubcategories d ON a.subcategoryid = d.subcatid "
    "LEFT JOIN LATERAL (SELECT s.productid, s.locationid, "
    "SUM(CASE WHEN s.stocktype = 'in' THEN s.quantity ELSE 0 END) - "
    "SUM(CASE WHEN s.stocktype = 'out' THEN s.quantity ELSE 0 END) AS quantity "
    "FROM productstocks s WHERE s.productid = a.productid";
// Closes the balance subquery. The text is split here so a store condition can go inside the
// subquery's WHERE. Without that condition the grouping gives a product one row for each store
// where it has movements; a product with no movements keeps its row through the LEFT JOIN and
// shows quantity 0.
constexpr const char* kFullListingRest =
    " GROUP BY s.productid, s.locationid) ps ON ps.productid = a.productid";

// The parentheses matter: without them the ORs would escape the tenant and other AND conditions
// placed before them. The cost is compared as text, so a pattern such as %12% finds 12.50 as well
// as 112.
constexpr const char* kKeywordThreeWays =
    " AND (LOWER(a.productname) LIKE ? OR LOWER(a.unitvalue) LIKE ? OR LOWER(CAST(a.productcost AS TEXT)) "
    "LIKE ?)";

// `WHERE 1 = 1` lets each optional filter start with AND. A product whose status is neither
// 'available' nor 'outofstock' counts in the total alone, so the two sums need not add up to it.
// When no product matches, the total is 0 but both sums are NULL.
constexpr const char* kCount =
    "SELECT COUNT(*) AS total, SUM(CASE WHEN a.productstatus = 'available' THEN 1 ELSE 0 END) AS available, "
    "SUM(CASE WHEN a.productstatus = 'outofstock' THEN 1 ELSE 0 END) AS outofstock FROM products a WHERE 1 = "
    "1";

// The joins are outer, so a product lacking a category, subcategory or discount is still listed;
// without a discount its value is 0 and its discountid NULL.
constexpr const char* kByVariant =
    "SELECT p.*, c.categoryname, d.subcatname AS subcategoryname, COALESCE(pd.discountvalue, 0) AS "
    "discountvalue, "
    "pd.discountid FROM products p "
    "LEFT JOIN productcategories c ON p.categoryid = c.categoryid "
    "LEFT JOIN productsubcategories d ON p.subcategoryid = d.subcatid "
    "LEFT JOIN productdiscounts pd ON pd.productid = p.productid "
    "WHERE p.tenantid = ? AND p.variants = ? ORDER BY p.productid DESC";

// Starts from the store's offers, so a product without one is absent, while an offer without
// movements stays with zero sums. Movement types are compared in upper case, so 'in' and 'IN' both
// count. Movements in of 10 and 5 and one out of 3 give total_in 15, total_out 3 and productstock
// 12. The text ends inside WHERE so that filters can follow.
constexpr const char* kLocationProducts =
    "SELECT a.*, b.productlocationid, b.status, "
    "COALESCE(SUM(CASE WHEN UPPER(c.stocktype) = 'IN' THEN c.quantity ELSE 0 END), 0) AS total_in, "
    "COALESCE(SUM(CASE WHEN UPPER(c.stocktype) = 'OUT' THEN c.quantity ELSE 0 END), 0) AS total_out, "
    "COALESCE(SUM(CASE WHEN UPPER(c.stocktype) = 'IN' THEN c.quantity ELSE 0 END) - "
    "SUM(CASE WHEN UPPER(c.stocktype) = 'OUT' THEN c.quantity ELSE 0 END), 0) AS productstock "
    "FROM products a "
    "INNER JOIN productlocations b ON a.productid = b.productid AND a.tenantid = b.tenantid "
    "LEFT JOIN productstocks c ON a.productid = c.productid AND b.locationid = c.locationid "
    "AND a.tenantid = c.tenantid "
    "WHERE a.approve=1 AND a.tenantid = ? AND b.locationid = ?";
// Kept apart because the filters must come before GROUP BY. Grouping on b.productlocationid gives
// each offer its own row and sums.
constexpr const char* kLocationProductsGroup =
    " GROUP BY a.productid, a.productname, a.productimage, a.categoryid, a.subcategoryid, a.productunit, "
    "a.productcost, a.taxpercent, a.taxamount, a.retailprice, b.tenantid, b.locationid, b.productlocationid, "
    "b.status ORDER BY a.productid DESC";

// The tenant, approval and store tests are in the ON clauses so that a subcategory with nothing on
// offer still appears, with count 0. Counting c.productid counts offered products only, since it
// is NULL for a product the store does not offer.
constexpr const char* kLocationSummary =
    "SELECT a.subcatid AS subcategoryid, a.subcatname AS subcategroyname, a.image, "
    "COUNT(DISTINCT c.productid) AS productcount "
    "FROM productsubcategories a "
    "LEFT JOIN products b ON a.subcatid = b.subcategoryid AND b.approve = 1 AND b.tenantid = ? "
    "LEFT JOIN productlocations c ON b.productid = c.productid AND c.tenantid = ? AND c.locationid = ? "
    "WHERE a.categoryid = 2 GROUP BY a.subcatid, a.subcatname, a.image ORDER BY a.subcatid";

// The offer join serves the optional store filter. Once that filter is added, products without an
// offer at the store drop out, because a NULL locationid never equals the bound id.
constexpr const char* kStorefrontProducts =
    "SELECT a.*, COALESCE(pd.discountvalue, 0) AS discountvalue FROM products a "
    "LEFT JOIN productlocations pl ON pl.productid = a.productid "
    "LEFT JOIN productdiscounts pd ON pd.productid = a.productid "
    "LEFT JOIN productcategories c ON a.categoryid = c.categoryid "
    "WHERE a.categoryid = ?";

// The store reported is the tenant's first (normally the one made at registration).
constexpr const char* kStorefrontTenant =
    "SELECT t.tenantname, t.address, t.licenseno, t.primaryemail, t.primarycontact, "
    "l.locationid AS pickuplocationid, l.suburb, l.city, l.latitude, l.longitude, l.postcode, a.locationname "
    "FROM tenants t LEFT JOIN tenantlocations l ON t.tenantid = l.tenantid "
    "LEFT JOIN app_location a ON l.applocationid = a.applocationid "
    "WHERE t.tenantid = ? AND t.applocationid = ? ORDER BY l.locationid ASC LIMIT 1";

// "%keyword%" in lower case, as LOWER() in the database compares it.
std::string lowered(const std::string& keyword) {
  return platform::lower_text(keyword);
}

}  // namespace

// ---- Catalogue ----

ProductRepository::Rows<ProductCategory> ProductRepository::GetProductCategory() {
  platform::log::trace(kCategories);
  return db.raw<ProductCategory>(kCategories);
}

ProductRepository::Rows<ProductSubCategory> ProductRepository::GetProductSubCategory(int64_t categoryid,
                                                                                     int64_t tenantid) {
  // `1=1` gives the optional filters a WHERE to extend, whichever of them applies.
  Query q("SELECT * FROM productsubcategories WHERE 1=1");
  q.add_if(" AND tenantid = ?", tenantid).add_if(" AND categoryid = ?", categoryid);
  return db.raw<ProductSubCategory>(q);
}

ProductRepository::Rows<Productvariant> ProductRepository::GetProductVariants(int64_t tenantid,
                                                                              int64_t subcategoryid) {
  Query q;
  // This is an inner join, so a variant whose category has no row in app_category is left out.
  q.add(
      "SELECT a.*, b.categoryname FROM productvariants a JOIN app_category b ON a.categoryid = b.categoryid "
      "WHERE a.tenantid = ?",
      tenantid);
  q.add_if(" AND a.subcategoryid = ?", subcategoryid);
  return db.raw<Productvariant>(q);
}

ProductRepository::Page<Products> ProductRepository::GetCatalougeProducts(int64_t tenantid,
                                                                          int64_t locationid,
                                                                          int64_t subcategoryid,
                                                                          int64_t pageno, int64_t pagesize,
                                                                          const std::string& keyword) {
  Query q;
  // The arguments follow the order of the placeholders in the text: store first, then tenant.
  q.add(kCatalogue, locationid, tenantid);
  q.add_if(" AND a.subcategoryid = ?", subcategoryid);
  q.add_keyword(" AND LOWER(a.productname) LIKE ?", lowered(keyword));
  q.add(" ORDER BY a.productid DESC");
  platform::log::console("Executing query: " + q.sql());
  platform::log::console("Params: " + q.shown());
  // Added after the two console lines, so the statement and parameters they print do not include
  // the page.
  q.add_page(pagesize, platform::page_offset(pageno, pagesize));
  return db.raw_listing<Products>(q, pagesize);
}

// Writes the page as a JSON array: empty without a tenant, otherwise one tenant object with its
// products inside. The Ref holds a plain pointer to this page, so the page must stay alive and in
// place until the Ref has been written.
platform::json::Ref ProductRepository::TenantProductsPage::ref() const {
  return platform::json::Ref{this, [](std::string& out, const void* p) {
                               const auto& page = *static_cast<const TenantProductsPage*>(p);
                               if (!page.tenant) {
                                 out += "[]";
                                 return;
                               }
                               out += '[';
                               // The head leaves the object open at its product list, which is
                               // passed empty here because the listing writes the products itself.
                               // The closing "}]" follows directly, so no member of Tenantproducts
                               // may come after that list.
                               platform::json::write_head(out, Tenantproducts{*page.tenant, {}});
                               page.products.write(out);
                               out += "}]";
                             }};
}

// Reads the tenant first and then its products, assembling the listing in text order. Parameters
// are bound in the same order, so the pieces cannot be rearranged freely.
platform::Result<ProductRepository::TenantProductsPage> ProductRepository::FetchFilteredProducts(
    int64_t categoryid, int64_t subcategoryid, int64_t productid, int64_t /*applocationid*/, int64_t tenantid,
    int64_t locationid, const std::string& keyword, const std::string& productstatus,
    const std::string& approve, platform::Page page) {
  // Without a tenant no query runs, and the page returned is written as "[]".
  if (tenantid == 0) {
    return TenantProductsPage{};
  }
  auto tenant = db.first<TenantInfo>(kTenantById, tenantid);
  if (!tenant) {
    return tenant.error();
  }

  // A store restricts both the offer rows and the balances to that store, so each product it
  // offers is listed once, with the balance there.
  Query q(kFullListing);
  // Must come between the two halves of the listing: here it extends the WHERE of the balance
  // subquery, where `s` is visible.
  q.add_if(" AND s.locationid = ?", locationid);
  q.add(kFullListingRest);
  q.add(" WHERE a.tenantid = ?", tenantid);
  q.add_if(" AND a.categoryid = ?", categoryid);
  q.add_if(" AND a.subcategoryid = ?", subcategoryid);
  q.add_if(" AND a.productid = ?", productid);
  q.add_if(" AND a.productstatus = ?", productstatus);
  // On the outer-joined offer this also removes products the store does not offer, even when they
  // have movements there.
  q.add_if(" AND b.locationid = ?", locationid);
  q.add_if(" AND a.approve = ?", approve);
  q.add_keyword(kKeywordThreeWays, lowered(keyword));
  q.add(" ORDER BY a.productid DESC");
  // A page that cannot exist (no size, or before the first row) is every row.
  if (page.pagesize > 0 && page.offset() >= 0) {
    q.add(" LIMIT ?", page.pagesize);
    // The first page needs no OFFSET. A size of 20 gives LIMIT 20 at offset 0, and LIMIT 20 OFFSET
    // 40 at offset 40.
    if (page.offset() > 0) {
      q.add(" OFFSET ?", page.offset());
    }
  }
  // Repeats the condition that guards LIMIT above, so the size given here matches the statement; 0
  // goes with the unlimited one. Change both together.
  auto products = db.listing<Products>(q, page.pagesize > 0 && page.offset() >= 0 ? page.pagesize : 0);
  if (!products) {
    return products.error();
  }
  return TenantProductsPage{std::move(*tenant), std::move(*products)};
}

platform::Result<std::vector<Productcount>> ProductRepository::GetProductCount(int64_t tenantid,
                                                                               int64_t categoryid,
                                                                               int64_t subcategoryid,
                                                                               const std::string& approve) {
  Query q(kCount);
  q.add_if(" AND a.tenantid = ?", tenantid);
  q.add_if(" AND a.categoryid = ?", categoryid);
  q.add_if(" AND a.subcategoryid = ?", subcategoryid);
  q.add_if(" AND a.approve = ?", approve);
  auto counts = db.list<Productcount>(q);
  if (counts) {
    platform::log::trace(q.sql());
  }
  return counts;
}

ProductRepository::Rows<Products> ProductRepository::GetProductByVariant(int64_t tenantid,
                                                                         int64_t variantid) {
  return db.raw<Products>(kByVariant, tenantid, variantid);
}

Status ProductRepository::CreateProduct(Products& product) {
  return db.transaction([&](platform::db::Tx& tx) { return Status::of(tx.insert(product)); });
}

// What a product update should change is not settled: its offers' `status` is the only column
// it may touch, and the product carries no value for it. The transaction writes nothing.
Status ProductRepository::UpdateProduct(const Products&) {
  return db.transaction([](platform::db::Tx&) { return Status{}; });
}

Status ProductRepository::DeleteProduct(int64_t productid) {
  // Only the products row is addressed here; the method issues no statement for the product's
  // offers, movements or discounts.
  return db.transaction(
      [&](platform::db::Tx& tx) { return Status::of(tx.remove("products", "productid = ?", productid)); });
}

Status ProductRepository::CreateProductVariant(Productvariant& variant) {
  // The default is written into the caller's object, so the caller sees "active" afterwards too.
  if (variant.Status.empty()) {
    variant.Status = "active";
  }
  return db.transaction([&](platform::db::Tx& tx) { return Status::of(tx.insert(variant)); });
}

// Works in two steps within one transaction: each offer is inserted or updated, then the follow-up
// statements go out as one batch. The first failed upsert ends the work before any movement is
// sent.
Status ProductRepository::CreateProductLocation(std::vector<Productlocations>& rows) {
  // Taken once, so all movements of the call carry the same time.
  const std::string now = platform::rfc3339_local(std::chrono::system_clock::now());
  return db.transaction([&](platform::db::Tx& tx) -> Status {
    bool explicit_key = false;
    for (Productlocations& row : rows) {
      explicit_key = explicit_key || row.Productlocationid > 0;
      // An offer that already exists for the tenant, store and product has just these three
      // columns overwritten. Sending price 12 for an offer stored at 10 changes it to 12 and
      // leaves columns such as its status alone.
      auto saved = tx.upsert(row, "tenantid, locationid, productid", {"price", "minquantity", "maxquantity"});
      if (!saved) {
        return saved.error();
      }
    }
    std::vector<platform::db::Statement> moves;
    if (explicit_key) {
      // Inserting a row with a given key does not advance the key sequence. With the sequence at
      // 20 and a row stored under key 50, a later generated key would eventually collide at 50, so
      // the sequence is moved past the stored keys.
      moves.push_back(platform::db::Executor::sequence_past_keys<Productlocations>());
    }
    for (const Productlocations& row : rows) {
      // A zero or negative quantity records no movement. The check does not ask whether the offer
      // is new, so sending 5 'in' twice for the same offer adds 10 to its balance.
      if (row.Quantity > 0) {
        Productstock move;
        move.Tenantid = row.Tenantid;
        move.Locationid = row.Locationid;
        move.Productid = row.Productid;
        move.Quantity = row.Quantity;
        move.Stocktype = row.Stocktype;
        move.Stockdate = now;
        moves.push_back(platform::db::Executor::insert_statement(move));
      }
    }
    // Rows without quantities or given keys leave nothing to batch, and the upserts alone complete
    // the work.
    if (moves.empty()) {
      return {};
    }
    return Status::of(tx.batch(std::move(moves)));
  });
}

Status ProductRepository::UpdateProductLocation(const Productlocations& row) {
  return db.transaction([&](platform::db::Tx& tx) {
    // Only non-zero fields are written, so a field left at zero means "keep what is stored". The
    // row's own key selects the offer.
    return Status::of(tx.update_nonzero(row, "productlocationid = ?", row.Productlocationid));
  });
}

// Runs on the executor it is given rather than on `db`, so the change can belong to a transaction
// the caller has open.
Status ProductRepository::UpdateProductStatus(platform::db::Executor& ex,
                                              const std::vector<int64_t>& productids,
                                              const std::string& status) {
  // No products means success without a statement, which also avoids an IN over an empty list.
  if (productids.empty()) {
    return {};
  }
  return Status::of(ex.exec(product_status_statement(productids, status)));
}

// Builds the update without running it, so it can also be sent in a batch with other statements.
// The single placeholder after IN stands for the whole id list.
platform::db::Statement ProductRepository::product_status_statement(const std::vector<int64_t>& productids,
                                                                    const std::string& status) {
  return platform::db::Executor::make("UPDATE products SET productstatus = ? WHERE productid IN ?", status,
                                      productids);
}

ProductRepository::Page<Locationproducts> ProductRepository::GetLocationProducts(
    int64_t tenantid, int64_t locationid, int64_t subcategoryid, int64_t pageno, int64_t pagesize,
    const std::string& keyword) {
  Query q;
  q.add(kLocationProducts, tenantid, locationid);
  q.add_if(" AND a.subcategoryid = ?", subcategoryid);
  q.add_keyword(" AND LOWER(a.productname) LIKE ?", lowered(keyword));
  // Grouping and order come after the last filter, and the page after both, so pages are cut from
  // the finished, ordered offers.
  q.add(kLocationProductsGroup);
  q.add_page(pagesize, platform::page_offset(pageno, pagesize));
  auto rows = db.raw_listing<Locationproducts>(q, pagesize);
  if (rows) {
    platform::log::trace(q.sql());
  }
  return rows;
}

platform::Result<std::vector<ProductSummary>> ProductRepository::GetLocationProductSummary(
    int64_t tenantid, int64_t locationid) {
  // The tenant is bound twice, once for the products and once for their offers.
  auto rows = db.list<ProductSummary>(kLocationSummary, tenantid, tenantid, locationid);
  if (!rows) {
    return rows.error();
  }
  // The "All" row is added up from the rows already read. A product has one subcategory, so none
  // is counted twice: counts of 4, 0 and 3 give 7. It goes in at the front only after the loop,
  // and is there even when no subcategory was found.
  ProductSummary all;
  all.Subcategroyname = "All";
  for (const ProductSummary& s : *rows) {
    all.Productcount += s.Productcount;
  }
  rows->insert(rows->begin(), all);
  return rows;
}

platform::Result<std::vector<Subcategory>> ProductRepository::GetSubcategories(int64_t categoryid) {
  return db.list<Subcategory>("SELECT * FROM productsubcategories WHERE categoryid = ?", categoryid);
}

platform::Result<std::vector<Products>> ProductRepository::GetProducts(const ProductFilter& filter) {
  Query q;
  // The category is the one condition that is always bound; a filter without one searches for that
  // value and does not widen to all categories.
  q.add(kStorefrontProducts, filter.CategoryID);
  // Adds a filter for ids above zero only, so a negative id, like 0, means "not restricted".
  auto positive = [&](std::string_view fragment, int64_t id) {
    if (id > 0) {
      q.add(fragment, id);
    }
  };
  positive(" AND a.tenantid = ?", filter.TenantID);
  positive(" AND pl.locationid = ?", filter.LocationID);
  positive(" AND a.applocationid = ?", filter.AppLocationID);
  positive(" AND a.productid = ?", filter.ProductID);
  q.add_keyword(kKeywordThreeWays, lowered(filter.Keyword));
  return db.list<Products>(q);
}

// Both ids must match the tenant's own row, so a tenant asked for under another applocationid is
// not found. A tenant without a store still yields a row, with the store columns NULL.
platform::Result<StorefrontTenant> ProductRepository::GetTenantInfo(int64_t tenantid, int64_t applocationid) {
  return db.one<StorefrontTenant>(kStorefrontTenant, tenantid, applocationid);
}

}  // namespace app
