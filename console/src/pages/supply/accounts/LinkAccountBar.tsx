import { Button, Modal, ModalBody, ModalContent, ModalFooter, ModalHeader, Select, SelectItem } from '@heroui/react';
import { useEffect, useMemo, useState } from 'react';
import type { MonetizationApi } from '../../../api/monetizationApi';
import { useModalPortal } from './modalPortal';
import { AutoTranslate } from '../../../frame/autotranslate';
import { operationFailureText } from '../../../frame/kit';
import type { NetworkRecord } from '../networks/networkModel';
import { checkLink, emptyValues, linkAccountSchema, selectedNetwork, VAULT_FIELD, type FieldErrors, type FormValues } from './accountsModel';
import { SchemaForm } from './SchemaForm';

export interface LinkAccountBarProps {
  networks: readonly NetworkRecord[];
  api: Pick<MonetizationApi, 'linkAccount'>;
  reload: () => void;
}

const LINK_FAILED = '关联账户失败';

/** The bar and modal that link an account at a network by reference to a stored credential. */
export function LinkAccountBar({ networks, api, reload }: LinkAccountBarProps) {
  const [selection, setSelection] = useState(() => networks[0]?.network ?? '');
  const network = selectedNetwork(networks, selection);
  const schema = useMemo(() => linkAccountSchema(network), [network]);
  const [values, setValues] = useState<FormValues>(() => emptyValues(schema));
  const [errors, setErrors] = useState<FieldErrors>({});
  const [status, setStatus] = useState<string | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [open, setOpen] = useState(false);
  const [portalRef, popoverProps] = useModalPortal();
  const [saving, setSaving] = useState(false);
  const disabled = networks.length === 0;

  useEffect(() => {
    if (selection === '' && networks.length > 0) setSelection(networks[0].network);
  }, [networks, selection]);

  // A new network brings a new form: nothing typed for the old one survives.
  useEffect(() => {
    setValues(emptyValues(schema));
    setErrors({});
    setFailure(null);
  }, [schema]);

  async function save() {
    const checked = checkLink(network, values);
    if (!checked.ok) {
      setErrors(checked.errors);
      setStatus(null);
      return;
    }
    setErrors({});
    setFailure(null);
    setStatus('正在保存');
    setSaving(true);
    try {
      await api.linkAccount(checked.body);
    } catch (error) {
      // the modal stays open with what was typed, so the user can correct it
      setStatus(null);
      setFailure(operationFailureText(error, LINK_FAILED));
      return;
    } finally {
      setSaving(false);
    }
    setStatus('已保存');
    setOpen(false);
    reload();
  }

  return (
    <div className="flex flex-wrap items-center justify-between gap-3 rounded-medium bg-default-50 px-3 py-2">
      <span className="text-small font-semibold text-foreground">授权账户</span>
      <div className="flex items-center gap-3">
        {status ? (
          <span role="status" className="text-tiny text-default-500">
            {status}
          </span>
        ) : null}
        <Button color="primary" size="sm" isDisabled={disabled} onPress={() => setOpen(true)}>
          新增授权账户
        </Button>
      </div>
      <Modal isOpen={open} onOpenChange={setOpen} placement="center" size="2xl" scrollBehavior="inside">
        <ModalContent>
          {/* the modal renders outside the page, so it translates itself */}
          <AutoTranslate>
          <div ref={portalRef} />
          <ModalHeader>新增授权账户</ModalHeader>
          <ModalBody>
            <Select
                variant="bordered"
                labelPlacement="outside"
                popoverProps={popoverProps}
              label="广告源"
              isDisabled={disabled}
              selectedKeys={network ? [network.network] : []}
              disallowEmptySelection
              renderValue={(items) => items.map((item) => <span key={item.key} translate="no">{item.textValue}</span>)}
              onSelectionChange={(keys) => {
                const [key] = Array.from(keys);
                if (key !== undefined) setSelection(String(key));
              }}
            >
              {networks.map((item) => (
                <SelectItem key={item.network} textValue={item.network}>
                  <span translate="no">{item.network}</span>
                </SelectItem>
              ))}
            </Select>
            <SchemaForm
              schema={schema}
              values={values}
              errors={errors}
              grantField={VAULT_FIELD}
              isDisabled={disabled}
              onChange={(code, value) => setValues((current) => ({ ...current, [code]: value }))}
            />
            {failure ? (
              <div role="alert" className="rounded-medium border border-danger-200 bg-danger-50 px-3 py-2 text-small text-danger">
                {failure}
              </div>
            ) : null}
          </ModalBody>
          <ModalFooter>
            <Button color="primary" isDisabled={disabled} isLoading={saving} onPress={() => void save()}>
              保存账户
            </Button>
          </ModalFooter>
          </AutoTranslate>
        </ModalContent>
      </Modal>
    </div>
  );
}
