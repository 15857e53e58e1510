CNZZ_AD_RSLOT({"7":{"_html":{"content":" x ","text":"文字","title":"t","href":"http://127.0.0.1/"}}});
