zelkor_ad_cs=1;
zelkor_ad_clk=0;
zelkor_ad_dio=1;
