#pragma once
// Analytics: the read-only figures of the order and delivery reports. Every record is filled
// from result columns of the same name (lower case) unless its field names another.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/json/record.hpp"

namespace app {

// Order counts of one tenant by status (the store fields are never filled).
struct Ordersummarydaily {
  int64_t Total = 0;
  int64_t Created = 0;
  int64_t Pending = 0;
  int64_t Processing = 0;
  int64_t Delivered = 0;
  int64_t Cancelled = 0;
  int64_t Tenantid = 0;
  std::string Tenantname;
  int64_t Locationid = 0;
  std::string Locationname;
  PLATFORM_RECORD(Ordersummarydaily, "", FIELD(Total), FIELD(Created), FIELD(Pending), FIELD(Processing),
                  FIELD(Delivered), FIELD(Cancelled), FIELD(Tenantid), FIELD(Tenantname), FIELD(Locationid),
                  FIELD(Locationname))
};

// Order (or delivery) counts of one store location by status.
struct Ordersummarylocation {
  int64_t Total = 0;
  int64_t Created = 0;
  int64_t Pending = 0;
  int64_t Processing = 0;
  int64_t Delivered = 0;
  int64_t Cancelled = 0;
  int64_t Locationid = 0;
  std::string Locationname;
  PLATFORM_RECORD(Ordersummarylocation, "", FIELD(Total), FIELD(Created), FIELD(Pending), FIELD(Processing),
                  FIELD(Delivered), FIELD(Cancelled), FIELD(Locationid), FIELD(Locationname))
};

// One count per calendar month.
struct Ordermonths {
  int64_t Jan = 0;
  int64_t Feb = 0;
  int64_t Mar = 0;
  int64_t Apr = 0;
  int64_t May = 0;
  int64_t Jun = 0;
  int64_t Jul = 0;
  int64_t Aug = 0;
  int64_t Sep = 0;
  int64_t Oct = 0;
  int64_t Nov = 0;
  int64_t Dece = 0;
  PLATFORM_RECORD(Ordermonths, "", FIELD(Jan), FIELD(Feb), FIELD(Mar), FIELD(Apr), FIELD(May), FIELD(Jun),
                  FIELD(Jul), FIELD(Aug), FIELD(Sep), FIELD(Oct), FIELD(Nov), FIELD(Dece))
};

// A store location with its monthly counts of the current year.
struct OrderInsightv1 {
  int64_t Locationid = 0;
  std::string Locationname;
  app::Ordermonths Ordermonths;
  PLATFORM_RECORD(OrderInsightv1, "", FIELD(Locationid), FIELD(Locationname), FIELD(Ordermonths))
};

struct LocationRevenueDetails {
  int64_t Locationid = 0;
  std::string Locationname;
  double Revenue = 0;
  PLATFORM_RECORD(LocationRevenueDetails, "", FIELD(Locationid), FIELD(Locationname), FIELD(Revenue))
};

// Delivered revenue of a tenant, overall and per store location.
struct TenantRevenueSummary {
  int64_t Tenantid = 0;
  std::string Tenantname;
  double OverallRevenue = 0;
  std::vector<LocationRevenueDetails> LocationRevenue;
  PLATFORM_RECORD(TenantRevenueSummary, "", FIELD(Tenantid), FIELD(Tenantname), FIELD(OverallRevenue),
                  FIELD(LocationRevenue))
};

struct SalesSummaryChartData {
  std::string Date;
  double Revenue = 0;
  int64_t Orders = 0;
  PLATFORM_RECORD(SalesSummaryChartData, "", FIELD(Date), FIELD(Revenue), FIELD(Orders))
};

struct SalesSummaryTopLocation {
  std::string Locationname;
  double Revenue = 0;
  PLATFORM_RECORD(SalesSummaryTopLocation, "", FIELD(Locationname), FIELD(Revenue))
};

// Totals read from the columns total_revenue and total_orders; the lists by statements of their own.
struct SalesSummaryResponse {
  double TotalRevenue = 0;
  int64_t TotalOrders = 0;
  double AverageOrderValue = 0;
  std::vector<SalesSummaryChartData> ChartData;
  std::vector<SalesSummaryTopLocation> TopLocations;
  PLATFORM_RECORD(SalesSummaryResponse, "", FIELD(TotalRevenue, "totalRevenue", 0, "total_revenue"),
                  FIELD(TotalOrders, "totalOrders", 0, "total_orders"),
                  FIELD(AverageOrderValue, "averageOrderValue", 0, "average_order_value"),
                  FIELD(ChartData, "chartData"), FIELD(TopLocations, "topLocations"))
};

// One bucket (day, month or year) of a tenant's orders.
struct TimeSeriesData {
  std::string Label;
  int64_t Orders = 0;
  double Revenue = 0;
  int64_t Cancelled = 0;
  int64_t Delivered = 0;
  int64_t Activeskus = 0;
  PLATFORM_RECORD(TimeSeriesData, "", FIELD(Label), FIELD(Orders), FIELD(Revenue), FIELD(Cancelled),
                  FIELD(Delivered), FIELD(Activeskus))
};

// Deliveries by status ("created" has no column and stays 0).
struct DeliverySummary {
  int64_t Total = 0;
  int64_t Created = 0;
  int64_t Pending = 0;
  int64_t Accepted = 0;
  int64_t Arrived = 0;
  int64_t Picked = 0;
  int64_t Active = 0;
  int64_t Delivered = 0;
  int64_t Cancelled = 0;
  PLATFORM_RECORD(DeliverySummary, "", FIELD(Total), FIELD(Created), FIELD(Pending), FIELD(Accepted),
                  FIELD(Arrived), FIELD(Picked), FIELD(Active), FIELD(Delivered), FIELD(Cancelled))
};

// One tenant's orders and deliveries with their money and distance totals.
struct ReportSummary {
  int64_t Tenantid = 0;
  std::string Tenantname;
  int64_t Totalorders = 0;
  int64_t Orderscreated = 0;
  int64_t Orderspending = 0;
  int64_t Orderscompleted = 0;
  int64_t Orderscancelled = 0;
  int64_t Deliveriespending = 0;
  int64_t Deliveriescompleted = 0;
  int64_t Deliveriescancelled = 0;
  float Paylater = 0;
  float Payondelivery = 0;
  float Kms = 0;
  float Actualkms = 0;
  float Charges = 0;
  PLATFORM_RECORD(ReportSummary, "", FIELD(Tenantid), FIELD(Tenantname), FIELD(Totalorders),
                  FIELD(Orderscreated), FIELD(Orderspending, "Orderspending"), FIELD(Orderscompleted),
                  FIELD(Orderscancelled), FIELD(Deliveriespending), FIELD(Deliveriescompleted),
                  FIELD(Deliveriescancelled), FIELD(Paylater), FIELD(Payondelivery), FIELD(Kms),
                  FIELD(Actualkms), FIELD(Charges))
};

// One rider's deliveries by status with distances and amounts.
struct Ridersummary {
  int64_t Userid = 0;
  std::string Firstname;
  std::string Lastname;
  int64_t Deliveries = 0;
  int64_t Assigned = 0;
  int64_t Accepted = 0;
  int64_t Picked = 0;
  int64_t Delivered = 0;
  float Kms = 0;
  float Actualkms = 0;
  float Payondelivery = 0;
  float Paylater = 0;
  float Deliveryamt = 0;
  std::string Status;
  PLATFORM_RECORD(Ridersummary, "", FIELD(Userid), FIELD(Firstname), FIELD(Lastname), FIELD(Deliveries),
                  FIELD(Assigned, "Assigened"), FIELD(Accepted, "Accepted"), FIELD(Picked, "Picked"),
                  FIELD(Delivered), FIELD(Kms), FIELD(Actualkms), FIELD(Payondelivery),
                  FIELD(Paylater, "Paylater"), FIELD(Deliveryamt, "Deliveryamt"), FIELD(Status))
};

using OrderInsights = std::optional<std::vector<OrderInsightv1>>;
using LocationSummaries = std::optional<std::vector<Ordersummarylocation>>;

}  // namespace app
