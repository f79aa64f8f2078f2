import { formatCurrencyAmount } from './currency';

export interface MoneyAmountProps {
  amount: number | string | null | undefined;
  currency: string;
  className?: string;
}

/** An amount with its currency symbol, in medium weight with tabular figures, the full amount in its tooltip; never translated. */
export function MoneyAmount({ amount, currency, className }: MoneyAmountProps) {
  return (
    <span translate="no" data-money-amount="" className={`font-medium tabular-nums ${className ?? ''}`} title={formatCurrencyAmount(amount, currency, 6)}>
      {formatCurrencyAmount(amount, currency)}
    </span>
  );
}
