/** The product this console belongs to: its id in the product family, and its name. */
export const PRODUCT_ID = 'monetization';
export const APP_NAME = 'Lumora Monetization';
