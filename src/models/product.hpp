/*
 * Plain data records that carry catalogue data between table rows, query results and JSON bodies.
 * Apart from ProductFilter, every struct lists its members in PLATFORM_RECORD, which sets the
 * names they have outside C++. A table name there ties the record to that table; an empty one
 * marks a shape put together from a query or in code. Products is the central record:
 * Tenantproducts nests it under a tenant and SubcategoryProductResponse under a subcategory, while
 * Locationproducts repeats nearly all its fields for one store.
 */
#pragma once
// Records of the catalogue: products, categories, variant groups, offers at store locations,
// stock movements and the per-location and storefront listings.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "models/stock.hpp"
#include "models/tenant_location.hpp"
#include "platform/json/record.hpp"

namespace app {

// One product of a tenant. Reads often add columns of joined tables (category and subcategory
// names, a stock balance as `quantity`); the later of two same-named columns wins.
struct Products {
  int64_t Productid = 0;
  int64_t AppLocationid = 0;
  // Id of a productlocations row, not a column of products: a product can be offered at several
  // stores, so the value depends on the join and the field is readonly.
  int64_t Productlocationid = 0;
  int64_t Tenantid = 0;
  int64_t Categoryid = 0;
  std::string Categoryname;
  int64_t Subcategoryid = 0;
  std::string Subcategoryname;
  int64_t Catalogueid = 0;
  int64_t Addonid = 0;
  int64_t Discountid = 0;
  double Discountvalue = 0;
  int64_t Pricingid = 0;
  std::string Productname;
  std::string Productimage;
  std::string Productdesc;
  std::string Productsku;
  int64_t Brandid = 0;
  std::string Productbrand;
  std::string Productunit;
  std::string Unitvalue;
  std::string Toppicks;
  double Productcost = 0;
  double Taxamount = 0;
  double Taxpercent = 0;
  int64_t Producttax = 0;
  int64_t Productstock = 0;
  int64_t Productcombo = 0;
  // Holds the variantid of a Productvariant, not a number of variants.
  int64_t Variants = 0;
  // Shares its name with the balance that some reads add. If a row yields quantity 5 and then a
  // joined balance of 12 under the same name, this ends up as 12, so the balance must come later
  // in the select list.
  int64_t Quantity = 0;
  double Retailprice = 0;
  double Diffprice = 0;
  double Diffpercent = 0;
  double Othercost = 0;
  int64_t Approve = 0;
  std::string Productstatus;

  // Fields with omitempty vanish from the JSON when zero or empty, the others are written
  // regardless: a product with Retailprice 0 and Productstock 0 shows "productstock": 0 but no
  // retail price. Subcategoryname has its JSON name spelled out with a capital S, and clients
  // depend on that spelling.
  PLATFORM_RECORD(Products, "products", FIELD(Productid, platform::key), FIELD(AppLocationid),
                  FIELD(Productlocationid, platform::readonly), FIELD(Tenantid, platform::omitempty),
                  FIELD(Categoryid), FIELD(Categoryname, platform::readonly),
                  FIELD(Subcategoryid, platform::omitempty),
                  FIELD(Subcategoryname, "Subcategoryname", platform::readonly),
                  FIELD(Catalogueid, platform::omitempty), FIELD(Addonid, platform::omitempty),
                  FIELD(Discountid), FIELD(Discountvalue), FIELD(Pricingid, platform::omitempty),
                  FIELD(Productname, platform::omitempty), FIELD(Productimage, platform::omitempty),
                  FIELD(Productdesc, platform::omitempty), FIELD(Productsku, platform::omitempty),
                  FIELD(Brandid, platform::omitempty), FIELD(Productbrand, platform::omitempty),
                  FIELD(Productunit, platform::omitempty), FIELD(Unitvalue, platform::omitempty),
                  FIELD(Toppicks, platform::omitempty), FIELD(Productcost, platform::omitempty),
                  FIELD(Taxamount, platform::omitempty), FIELD(Taxpercent, platform::omitempty),
                  FIELD(Producttax), FIELD(Productstock), FIELD(Productcombo), FIELD(Variants),
                  FIELD(Quantity), FIELD(Retailprice, platform::omitempty),
                  FIELD(Diffprice, platform::omitempty), FIELD(Diffpercent, platform::omitempty),
                  FIELD(Othercost, platform::omitempty), FIELD(Approve), FIELD(Productstatus))
};

// A row of productcategories.
struct ProductCategory {
  int64_t Categoryid = 0;
  int64_t Moduleid = 0;
  int64_t Tenantid = 0;
  int64_t Categorytypeid = 0;
  std::string Categoryname;
  std::string Image;
  // The field list gives no separate name for this member, so its spelling also decides the
  // outside name; renaming it here would change the mapping.
  int64_t Catalougecategoryid = 0;
  int64_t Sortorder = 0;
  std::string Status;
  int64_t Createdby = 0;
  // Starts as the zero time instead of empty text, so a row without this column still gives a
  // readable timestamp. Created and Updated lack omitempty and are therefore written even then.
  std::string Created = platform::kZeroTime;
  std::string Updated = platform::kZeroTime;

  PLATFORM_RECORD(ProductCategory, "productcategories", FIELD(Categoryid), FIELD(Moduleid),
                  FIELD(Tenantid, platform::omitempty), FIELD(Categorytypeid, platform::omitempty),
                  FIELD(Categoryname, platform::omitempty), FIELD(Image, platform::omitempty),
                  FIELD(Catalougecategoryid, platform::omitempty), FIELD(Sortorder, platform::omitempty),
                  FIELD(Status), FIELD(Createdby, platform::omitempty), FIELD(Created), FIELD(Updated))
};

// A row of productsubcategories as the console lists it.
struct ProductSubCategory {
  int64_t Subcatid = 0;
  int64_t Categoryid = 0;
  int64_t Tenantid = 0;
  std::string Subcatname;
  std::string Image;
  std::string Status;
  int64_t Sortorder = 0;
  int64_t Createdby = 0;
  std::string Created = platform::kZeroTime;
  std::string Updated = platform::kZeroTime;

  // Not to be confused with ProductSubcategory (small c) in models/tenant_location.hpp, which is
  // also visible here. Both map productsubcategories, but that one writes its empty fields while
  // this one leaves most of its own out.
  PLATFORM_RECORD(ProductSubCategory, "productsubcategories", FIELD(Subcatid),
                  FIELD(Categoryid, platform::omitempty), FIELD(Tenantid, platform::omitempty),
                  FIELD(Subcatname, platform::omitempty), FIELD(Image, platform::omitempty),
                  FIELD(Status, platform::omitempty), FIELD(Sortorder, platform::omitempty),
                  FIELD(Createdby, platform::omitempty), FIELD(Created), FIELD(Updated))
};

// A variant group of a tenant; its products carry the variantid in products.variants.
struct Productvariant {
  int64_t Variantid = 0;
  int64_t Tenantid = 0;
  std::string Variantname;
  int64_t Categoryid = 0;
  std::string Categoryname;  // read from app_category, never stored
  int64_t Subcategoryid = 0;
  std::string Status;

  PLATFORM_RECORD(Productvariant, "productvariants", FIELD(Variantid, platform::key), FIELD(Tenantid),
                  FIELD(Variantname), FIELD(Categoryid), FIELD(Categoryname, platform::readonly),
                  FIELD(Subcategoryid), FIELD(Status))
};

// Stock tallies answered as one object. There is no table behind it, and all three numbers are
// written even at 0, so a client can rely on finding them.
struct Productcount {
  int64_t Total = 0;
  int64_t Available = 0;
  int64_t Outofstock = 0;

  PLATFORM_RECORD(Productcount, "", FIELD(Total), FIELD(Available), FIELD(Outofstock))
};

// The full listing of a tenant: the tenant and its products (a list, [] when empty).
struct Tenantproducts {
  TenantInfo Tenant;
  // The element type needs its app:: prefix because the member has the same name; a bare Products
  // would change its meaning within the class, which C++ does not allow.
  std::vector<app::Products> Products;

  PLATFORM_RECORD(Tenantproducts, "", FIELD(Tenant), FIELD(Products))
};

// A product offered at a store location with its price and limits. Quantity and stocktype only
// describe an opening stock movement in a request body.
struct Productlocations {
  int64_t Productlocationid = 0;
  int64_t Tenantid = 0;
  int64_t Locationid = 0;
  int64_t Productid = 0;
  // As with Catalougecategoryid, the outside name follows this spelling.
  int64_t Catlougeid = 0;
  int64_t Minquantity = 0;
  int64_t Maxquantity = 0;
  // Single precision, unlike the double prices in Products: 19.99 stored here widens to about
  // 19.98999977, so do not test it for equality against Retailprice.
  float Price = 0;
  // Together with Stocktype this is kept out of the stored row by readonly. With the tenant,
  // location and product ids above, the pair supplies the main fields of a Productstock movement:
  // quantity 10 with stocktype "in" stands for an opening balance of 10.
  int64_t Quantity = 0;
  std::string Stocktype;
  std::string Status;

  PLATFORM_RECORD(Productlocations, "productlocations", FIELD(Productlocationid, platform::key),
                  FIELD(Tenantid), FIELD(Locationid), FIELD(Productid), FIELD(Catlougeid), FIELD(Minquantity),
                  FIELD(Maxquantity), FIELD(Price), FIELD(Quantity, platform::readonly),
                  FIELD(Stocktype, platform::readonly), FIELD(Status))
};

// A product as offered at one store location, with its net stock there (`productstock`) and
// the status of its row at the location.
struct Locationproducts {
  int64_t Productid = 0;
  int64_t AppLocationid = 0;
  int64_t Productlocationid = 0;
  int64_t Tenantid = 0;
  int64_t Categoryid = 0;
  std::string Categoryname;
  int64_t Subcategoryid = 0;
  std::string Subcategoryname;
  int64_t Catalogueid = 0;
  int64_t Addonid = 0;
  int64_t Discountid = 0;
  int64_t Pricingid = 0;
  std::string Productname;
  std::string Productimage;
  std::string Productdesc;
  std::string Productsku;
  int64_t Brandid = 0;
  std::string Productbrand;
  std::string Productunit;
  std::string Unitvalue;
  std::string Toppicks;
  double Productcost = 0;
  double Taxamount = 0;
  double Taxpercent = 0;
  int64_t Producttax = 0;
  // Movements in minus movements out at this store, so 10 in and 3 out read as 7. The member of
  // the same name in Products maps a column of the products table instead.
  int64_t Productstock = 0;
  int64_t Productcombo = 0;
  int64_t Variants = 0;
  int64_t Quantity = 0;
  double Retailprice = 0;
  double Diffprice = 0;
  double Diffpercent = 0;
  double Othercost = 0;
  int64_t Approve = 0;
  // A query has to select the status of the location's row under this name. The product's own
  // state is Productstatus in Products and is not carried here.
  std::string Status;

  // The joined names need no readonly flag here, since the record has no table to be stored in.
  // The JSON differs slightly from that of Products: a Discountid of 0 is left out here but
  // written there, and the discount value is absent.
  PLATFORM_RECORD(Locationproducts, "", FIELD(Productid), FIELD(AppLocationid), FIELD(Productlocationid),
                  FIELD(Tenantid, platform::omitempty), FIELD(Categoryid), FIELD(Categoryname),
                  FIELD(Subcategoryid, platform::omitempty), FIELD(Subcategoryname, "Subcategoryname"),
                  FIELD(Catalogueid, platform::omitempty), FIELD(Addonid, platform::omitempty),
                  FIELD(Discountid, platform::omitempty), FIELD(Pricingid, platform::omitempty),
                  FIELD(Productname, platform::omitempty), FIELD(Productimage, platform::omitempty),
                  FIELD(Productdesc, platform::omitempty), FIELD(Productsku, platform::omitempty),
                  FIELD(Brandid, platform::omitempty), FIELD(Productbrand, platform::omitempty),
                  FIELD(Productunit, platform::omitempty), FIELD(Unitvalue, platform::omitempty),
                  FIELD(Toppicks, platform::omitempty), FIELD(Productcost, platform::omitempty),
                  FIELD(Taxamount, platform::omitempty), FIELD(Taxpercent, platform::omitempty),
                  FIELD(Producttax), FIELD(Productstock), FIELD(Productcombo), FIELD(Variants),
                  FIELD(Quantity), FIELD(Retailprice, platform::omitempty),
                  FIELD(Diffprice, platform::omitempty), FIELD(Diffpercent, platform::omitempty),
                  FIELD(Othercost, platform::omitempty), FIELD(Approve), FIELD(Status))
};

// What a store location offers in one subcategory.
struct ProductSummary {
  int64_t Subcategoryid = 0;
  std::string Subcategroyname;
  std::string Image;
  // Within this struct the name means this number and hides the type app::Productcount.
  int64_t Productcount = 0;

  PLATFORM_RECORD(ProductSummary, "", FIELD(Subcategoryid), FIELD(Subcategroyname), FIELD(Image),
                  FIELD(Productcount))
};

// A subcategory as the storefront groups by it.
struct Subcategory {
  int64_t Subcategoryid = 0;
  std::string Subcategoryname;
  int64_t Categoryid = 0;
  std::string Image;

  // The longer FIELD form takes the JSON name, the flags (0 for none) and the column: column
  // subcatid fills Subcategoryid, which goes out as "subcategoryid". Queries must therefore keep
  // the table's short column names, while clients see the long ones.
  PLATFORM_RECORD(Subcategory, "productsubcategories", FIELD(Subcategoryid, "subcategoryid", 0, "subcatid"),
                  FIELD(Subcategoryname, "subcategoryname", 0, "subcatname"), FIELD(Categoryid), FIELD(Image))
};

// One group of the storefront listing.
struct SubcategoryProductResponse {
  int64_t SubcategoryID = 0;
  std::string SubcategoryName;
  std::string Image;
  // Keeps the app:: prefix for the same reason as the list in Tenantproducts.
  std::vector<app::Products> Products;

  PLATFORM_RECORD(SubcategoryProductResponse, "", FIELD(SubcategoryID), FIELD(SubcategoryName), FIELD(Image),
                  FIELD(Products))
};

// The storefront's pickup details of a tenant.
struct StorefrontTenant {
  std::string Tenantname;
  std::string Address;
  std::string Licenseno;
  std::string Primaryemail;
  std::string Primarycontact;
  std::string Locationname;
  int64_t Pickuplocationid = 0;
  std::string Suburb;
  std::string City;
  // Coordinates are held as text, so code that computes with them has to convert them first and
  // allow for an empty string.
  std::string Latitude;
  std::string Longitude;
  std::string Postcode;

  PLATFORM_RECORD(StorefrontTenant, "", FIELD(Tenantname), FIELD(Address), FIELD(Licenseno),
                  FIELD(Primaryemail), FIELD(Primarycontact), FIELD(Locationname), FIELD(Pickuplocationid),
                  FIELD(Suburb), FIELD(City), FIELD(Latitude), FIELD(Longitude), FIELD(Postcode))
};

// The filter of the storefront listing.
struct ProductFilter {
  // Without a PLATFORM_RECORD the filter has no JSON or column mapping, so its members are set one
  // by one. An id that was not given looks the same as one given as 0.
  int64_t CategoryID = 0;
  int64_t TenantID = 0;
  int64_t AppLocationID = 0;
  int64_t ProductID = 0;
  std::string Keyword;
  // A store's own id, as in Tenantlocations::Locationid. AppLocationID is a different key that a
  // store row carries beside it, so the two must not be swapped.
  int64_t LocationID = 0;
};

}  // namespace app
