// Module 10: the operator's products with their standard rates.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "modules/Module.h"

// (description, name) of one product.
using ProductRate = std::pair<std::wstring, std::wstring>;

struct ProductStandardRateReply : ModuleReply {
    std::vector<ProductRate> products;
};

class CProductStandardRate : public IRequestModule {
public:
    int GetModuleId() const override { return MODULE_STANDARD_RATE; }
    void Reset() override;
    std::wstring GetRequestUrl() override;
    std::wstring GetRequestBody() override { return std::wstring(); }
    // With code 1 the items of "productList" ("desc", "name"), at most
    // kMaxProducts.
    std::unique_ptr<ModuleReply> ReadReply(const char* reply) const override;
    void ApplyReply(const ModuleReply& reply) override;

    const std::vector<ProductRate>& GetProducts() const { return products_; }

private:
    std::vector<ProductRate> products_;
};
